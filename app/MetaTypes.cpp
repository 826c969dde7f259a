/*
 * Registers the flag rule, its list and the column setting, then the data-class and generic
 * groups.
 */
#include "MetaTypes.h"

#include "ColumnSetting.h"
#include "DataClassMetaTypes.h"
#include "GenericMetaTypes.h"
#include "FlagDataRule.h"

#include <QList>
#include <QMetaType>

void registerQuorinMetaTypes()
{
    // The name string is what a stored variant refers to its type by.
    qRegisterMetaType<FlagDataRule>("FlagDataRule");
    qRegisterMetaType<QList<FlagDataRule>>();
    qRegisterMetaType<ColumnSetting>("ColumnSetting");
    registerDataClassMetaTypes();
    registerGenericMetaTypes();
}
