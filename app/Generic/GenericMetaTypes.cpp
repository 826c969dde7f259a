/*
 * Registers FormatRule once; the static initializer runs a single time per process.
 */
#include "GenericMetaTypes.h"

#include "FormatRule.h"

#include <QMetaType>

void registerGenericMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<FormatRule>();
        return true;
    }();
    Q_UNUSED(registered);
}
