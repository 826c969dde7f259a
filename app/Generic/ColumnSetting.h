#pragma once

#include <QMetaType>
#include <Qt>

class QDataStream;

// The stored state of one table column: position, visibility and sorting.
// The per-user settings keep one per column label and table.
class ColumnSetting
{
public:
    ColumnSetting() = default;

    int visualIndex() const { return m_visualIndex; }
    void setVisualIndex(int visualIndex) { m_visualIndex = visualIndex; }

    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    bool hasSortIndicator() const { return m_hasSortIndicator; }
    void setHasSortIndicator(bool hasSortIndicator) { m_hasSortIndicator = hasSortIndicator; }

    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(const Qt::SortOrder &sortOrder) { m_sortOrder = sortOrder; }

private:
    int m_visualIndex = 0;
    bool m_hidden = false;
    bool m_hasSortIndicator = false;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Declared beside the meta type so that settings can store it in a variant.
QDataStream &operator<<(QDataStream &stream, const ColumnSetting &setting);
QDataStream &operator>>(QDataStream &stream, ColumnSetting &setting);

Q_DECLARE_METATYPE(ColumnSetting)
