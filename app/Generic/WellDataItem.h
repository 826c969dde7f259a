#pragma once

#include <QColor>
#include <QIcon>
#include <QModelIndex>
#include <QStandardItem>
#include <QString>
#include <QVariant>

class CWellData;
class CWellLocation;

// A table cell that shows something of a well: its value plus, in the custom
// roles, the well, plate, analyte and statistic it belongs to and whether it
// is flagged. Owned by its QStandardItemModel like any other item.
class WellDataItem : public QStandardItem
{
public:
    static constexpr int Type = QStandardItem::UserType + 1;

    WellDataItem();
    explicit WellDataItem(const CWellLocation &location);
    WellDataItem(const QVariant &value, const QString &statistic);
    WellDataItem(const QVariant &value, const QString &statistic, const QIcon &icon);
    // Copies the value, statistic, analyte, units, warning code, alignment,
    // check state, font and the mark of a set without a well in use of
    // another model's cell; nothing that ties the cell to a well.
    explicit WellDataItem(const QModelIndex &index);
    ~WellDataItem() override;

    int type() const override;
    // A copy of every role, as a WellDataItem.
    WellDataItem *clone() const override;

    // An empty statistic is ignored.
    void setStatistic(const QString &statistic);
    void setWellLocation(const CWellLocation &location);
    void setPlateId(int plateId);
    void setAnalyteId(int analyteId);
    void setAnalyteName(const QString &analyteName);
    void setWellData(const CWellData &wellData);
    void setIsReplicate(bool isReplicate);
    void setIsOutlier(bool isOutlier);

    QString statistic() const;
    CWellLocation wellLocation() const;
    int plateId() const;
    // -1 when the cell has no analyte.
    int analyteId() const;
    QString analyteName() const;
    bool isFlagged() const;
    bool isOutlier() const;

    void alignRight();
    // Both write only what changes, so re-flagging a flagged cell or
    // unflagging a clean one emits nothing.
    void flagItem(const QString &message, const QIcon &icon);
    void unflagItem();
    void strikeOut();
    void clearStrikeOut();
    void highlight();
    void clearHighlight();
    void setHighlighted(bool highlighted);

private:
    void setStrikeOut(bool strikeOut);

    QColor m_highlightColor;
};
