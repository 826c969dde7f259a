#include "ColumnSetting.h"

#include <QDataStream>

namespace {

// Both operators pin the stream to this version and leave it there.
constexpr int STREAM_VERSION = 17;

} // namespace

QDataStream &operator<<(QDataStream &stream, const ColumnSetting &setting)
{
    stream.setVersion(STREAM_VERSION);
    stream << qint32(setting.visualIndex()) << setting.hidden() << setting.hasSortIndicator()
           << qint8(setting.sortOrder());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, ColumnSetting &setting)
{
    stream.setVersion(STREAM_VERSION);
    qint32 visualIndex = 0;
    bool hidden = false;
    bool hasSortIndicator = false;
    qint8 sortOrder = 0;
    stream >> visualIndex >> hidden >> hasSortIndicator >> sortOrder;
    setting.setVisualIndex(visualIndex);
    setting.setHidden(hidden);
    setting.setHasSortIndicator(hasSortIndicator);
    // Qt::SortOrder holds only 0 and 1; a hand-edited file must not put any
    // other number into the enumeration.
    setting.setSortOrder(sortOrder == qint8(Qt::DescendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder);
    return stream;
}
