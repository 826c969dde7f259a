#include "DataClassMetaTypes.h"

#include "CGroupData.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QMetaType>
#include <QString>

void registerDataClassMetaTypes()
{
    // A second converter registration would only warn; a function-local
    // static runs the registration once, also across threads.
    static const bool registered = [] {
        qRegisterMetaType<CWellLocation>();
        qRegisterMetaType<CWellLocation::LocationType>();
        qRegisterMetaType<CGroupData>();
        qRegisterMetaType<CGroupData::GroupType>();
        // The well clipboard looks the type up by this name.
        qRegisterMetaType<CWellData>("CWellData");
        QMetaType::registerConverter<CWellLocation, QString>(
            [](const CWellLocation &location) { return location.toString(); });
        return true;
    }();
    Q_UNUSED(registered);
}
