/*
 * Keeps every attribute of a well-linked cell as a role on the QStandardItem itself;
 * m_highlightColor is the only state held outside the item's role data. Setters write a role and
 * getters read it back, with a fallback for a missing value. The flag, strike-out and highlight
 * helpers change display roles: tooltip, decoration, font, background and foreground. clone() goes
 * through the copy constructor, so role data and the highlight colour both carry over.
 */
#include "WellDataItem.h"

#include "CUserRoles.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QFont>

namespace {

// Background used by highlight(). Every item gets it through the default constructor, which all
// the other constructors delegate to.
const QColor HIGHLIGHT_COLOR(255, 220, 185);
// Statistic label given to cells built from a well location.
const QString LOCATION_STATISTIC = QStringLiteral("Location");

} // namespace

WellDataItem::WellDataItem()
    : m_highlightColor(HIGHLIGHT_COLOR)
{
}

WellDataItem::WellDataItem(const CWellLocation &location)
    : WellDataItem()
{
    // The location is stored as the display value, not in WellLocationRole. wellLocation() reads
    // only the latter, so it returns a default location for such a cell unless setWellLocation()
    // is also called.
    setData(QVariant::fromValue(location), Qt::DisplayRole);
    setStatistic(LOCATION_STATISTIC);
}

WellDataItem::WellDataItem(const QVariant &value, const QString &statistic)
    : WellDataItem()
{
    setData(value, Qt::DisplayRole);
    // setStatistic() skips an empty statistic, so an empty one leaves StatisticRole unset and
    // statistic() returns an empty string.
    setStatistic(statistic);
}

WellDataItem::WellDataItem(const QVariant &value, const QString &statistic, const QIcon &icon)
    : WellDataItem(value, statistic)
{
    setData(icon, Qt::DecorationRole);
}

WellDataItem::WellDataItem(const QModelIndex &index)
    : WellDataItem()
{
    // A role the source lacks yields an invalid QVariant, which is stored as it is; analyteId()
    // therefore still returns -1 for a source without an analyte.
    static const int copiedRoles[] = {Qt::DisplayRole,         CUserRoles::StatisticRole,
                                      CUserRoles::AnalyteIdRole, CUserRoles::AnalyteNameRole,
                                      CUserRoles::UnitsRole,     CUserRoles::WarningCodeRole,
                                      Qt::TextAlignmentRole,     Qt::CheckStateRole,
                                      Qt::FontRole,              CUserRoles::NoWellInUseRole};
    for (int role : copiedRoles)
        setData(index.data(role), role);
}

WellDataItem::~WellDataItem() = default;

int WellDataItem::type() const
{
    return Type;
}

void WellDataItem::setStatistic(const QString &statistic)
{
    if (!statistic.isEmpty())
        setData(statistic, CUserRoles::StatisticRole);
}

void WellDataItem::setWellLocation(const CWellLocation &location)
{
    setData(QVariant::fromValue(location), CUserRoles::WellLocationRole);
}

void WellDataItem::setPlateId(int plateId)
{
    setData(plateId, CUserRoles::PlateIdRole);
}

void WellDataItem::setAnalyteId(int analyteId)
{
    setData(analyteId, CUserRoles::AnalyteIdRole);
}

void WellDataItem::setAnalyteName(const QString &analyteName)
{
    setData(analyteName, CUserRoles::AnalyteNameRole);
}

void WellDataItem::setWellData(const CWellData &wellData)
{
    setData(QVariant::fromValue(wellData), CUserRoles::WellDataRole);
}

void WellDataItem::setIsReplicate(bool isReplicate)
{
    setData(isReplicate, CUserRoles::ReplicateRole);
}

void WellDataItem::setIsOutlier(bool isOutlier)
{
    setData(isOutlier, CUserRoles::OutlierRole);
}

QString WellDataItem::statistic() const
{
    return data(CUserRoles::StatisticRole).toString();
}

CWellLocation WellDataItem::wellLocation() const
{
    const QVariant value = data(CUserRoles::WellLocationRole);
    // A missing or unconvertible value falls back to a default-constructed location.
    return value.canConvert<CWellLocation>() ? value.value<CWellLocation>() : CWellLocation();
}

int WellDataItem::plateId() const
{
    // A missing plate reads as 0, while a missing analyte reads as -1.
    return data(CUserRoles::PlateIdRole).toInt();
}

int WellDataItem::analyteId() const
{
    const QVariant value = data(CUserRoles::AnalyteIdRole);
    // Only an absent role maps to -1; a stored value that doesn't convert gives 0.
    return value.isValid() ? value.toInt() : -1;
}

QString WellDataItem::analyteName() const
{
    return data(CUserRoles::AnalyteNameRole).toString();
}

bool WellDataItem::isFlagged() const
{
    return data(CUserRoles::FlaggedRole).toBool();
}

bool WellDataItem::isOutlier() const
{
    return data(CUserRoles::OutlierRole).toBool();
}

WellDataItem *WellDataItem::clone() const
{
    return new WellDataItem(*this);
}

void WellDataItem::alignRight()
{
    setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
}

void WellDataItem::flagItem(const QString &message, const QIcon &icon)
{
    // Each role is compared before it is written, so re-flagging with the same message writes
    // nothing, while a different message replaces the tooltip.
    if (data(Qt::ToolTipRole).toString() != message)
        setData(message, Qt::ToolTipRole);
    // A status icon already shown stays.
    if (data(Qt::DecorationRole).value<QIcon>().isNull())
        setData(icon, Qt::DecorationRole);
    // FlaggedRole is what isFlagged() reads.
    if (!data(CUserRoles::FlaggedRole).toBool())
        setData(true, CUserRoles::FlaggedRole);
}

void WellDataItem::unflagItem()
{
    if (!data(Qt::ToolTipRole).toString().isEmpty())
        setData(QString(), Qt::ToolTipRole);
    // Clears any decoration, including an icon given by the constructor that takes one, not only
    // one set by flagItem().
    if (!data(Qt::DecorationRole).value<QIcon>().isNull())
        setData(QIcon(), Qt::DecorationRole);
    if (data(CUserRoles::FlaggedRole).toBool())
        setData(false, CUserRoles::FlaggedRole);
}

void WellDataItem::strikeOut()
{
    setStrikeOut(true);
}

void WellDataItem::clearStrikeOut()
{
    setStrikeOut(false);
}

void WellDataItem::setStrikeOut(bool strikeOut)
{
    const QVariant stored = data(Qt::FontRole);
    // Starting from the stored font keeps its other attributes. With none stored, a default QFont
    // is used and becomes an explicit FontRole value.
    QFont font = stored.canConvert<QFont>() ? stored.value<QFont>() : QFont();
    font.setStrikeOut(strikeOut);
    setData(font, Qt::FontRole);
}

void WellDataItem::highlight()
{
    setData(m_highlightColor, Qt::BackgroundRole);
    // Foreground is forced to black together with the background; clearHighlight() resets both.
    setData(QColor(Qt::black), Qt::ForegroundRole);
}

void WellDataItem::clearHighlight()
{
    // An invalid QVariant removes the override, so the view's own colours apply again.
    setData(QVariant(), Qt::BackgroundRole);
    setData(QVariant(), Qt::ForegroundRole);
}

void WellDataItem::setHighlighted(bool highlighted)
{
    if (highlighted)
        highlight();
    else
        clearHighlight();
}
