/*
 * Shared base of the experiment results trees: under the root sit top-level rows, each a single
 * well or a rollup whose children are its wells, all made as CustomTreeItem records. A
 * RebuildScheduler drives rebuild, which pools the old rows, lets the subclass prepare, refreshes
 * the curve map, builds and fills the tree and applies flag rules, all inside one model reset,
 * then frees what was not reused. Plate, settings and analyte signals reach updateCachedData or
 * the matching handlers. data() answers fonts, alignment and per-row constant roles before
 * deferring to the base class, and caches for location texts, swatches and, during a fill,
 * concentration estimates keep repeated work down.
 */
#include "AbstractExperimentResultsTreeModel.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "CurveFittingApi.h"
#include "ExperimentPermissions.h"
#include "FormatRule.h"
#include "RebuildScheduler.h"
#include "SecurityPolicy.h"
#include "StandardCurve.h"

#include <QPixmap>

#include <algorithm>

AbstractExperimentResultsTreeModel::CustomTreeItem::CustomTreeItem(const QMap<int, QList<QVariant>> &roleData,
                                                                   CTreeItem *parent)
    : CTreeItem(roleData, parent)
{
}

AbstractExperimentResultsTreeModel::CustomTreeItem::~CustomTreeItem() = default;

AbstractExperimentResultsTreeModel::AbstractExperimentResultsTreeModel(int experimentId, QSharedPointer<CTest> test,
                                                                       QObject *parent)
    : QAbstractExperimentItemModel(experimentId, test, parent)
    , m_ndIcon(QStringLiteral(":/resources/nd-flag.png"))
    , m_extOverIcon(QStringLiteral(":/resources/ext-flag-over.png"))
    , m_extUnderIcon(QStringLiteral(":/resources/ext-flag-under.png"))
    , m_warningIcon(QStringLiteral(":/resources/warn-triangle.png"))
    , m_scheduler(new RebuildScheduler([this] { rebuild(); }, this))
{
    m_rollupFont.setPixelSize(13);
    m_wellFont.setPixelSize(11);
    // Eight fonts indexed by bits: 4 for rollup, 2 for italic, 1 for struck out; e.g. index 6 is
    // the rollup font in italic without strike-out.
    for (int i = 0; i < 8; ++i) {
        QFont font = (i & 4) ? m_rollupFont : m_wellFont;
        font.setItalic(i & 2);
        font.setStrikeOut(i & 1);
        m_fonts[i] = font;
    }
    listenToTest();
}

AbstractExperimentResultsTreeModel::~AbstractExperimentResultsTreeModel()
{
    delete m_root;
    delete m_retiredRoot;
    qDeleteAll(m_spareRows);
}

CTreeItem *AbstractExperimentResultsTreeModel::root() const
{
    return m_root;
}

QVariant AbstractExperimentResultsTreeModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::FontRole:
    case Qt::TextAlignmentRole: {
        const CustomTreeItem *row = rowItem(index);
        if (!row)
            return QVariant();
        if (role == Qt::FontRole)
            return rowFont(row, index.column());
        // Alignment comes per column from the root's TextAlignmentRole, so every row of a column
        // aligns alike.
        return m_root ? m_root->data(index.column(), Qt::TextAlignmentRole) : QVariant();
    }
    case Qt::DecorationRole:
    case CUserRoles::StatisticRole:
    case CUserRoles::AnalyteIdRole:
    case CUserRoles::AnalyteNameRole:
    case CUserRoles::GroupDataRole: {
        const CustomTreeItem *row = rowItem(index);
        // Only rows a pass has filled (every filled row has display values).
        QVariant value;
        // rowConstant may answer from the row record; when it returns false, the base class
        // answers instead.
        if (row && row->columnCount(Qt::DisplayRole) > 0 && rowConstant(row, index.column(), role, value))
            return value;
        break;
    }
    default:
        break;
    }
    return QAbstractExperimentItemModel::data(index, role);
}

// By default no role is answered here, so every such role falls through to the base class.
bool AbstractExperimentResultsTreeModel::rowConstant(const CustomTreeItem *, int, int, QVariant &) const
{
    return false;
}

QVariant AbstractExperimentResultsTreeModel::font(bool rollup, bool italic, bool struckOut) const
{
    // e.g. a rollup, not italic, struck out gives 4 + 0 + 1 = 5.
    return m_fonts[(rollup ? 4 : 0) + (italic ? 2 : 0) + (struckOut ? 1 : 0)];
}

RebuildScheduler *AbstractExperimentResultsTreeModel::rebuildScheduler() const
{
    return m_scheduler;
}

QString AbstractExperimentResultsTreeModel::replicateString(const QList<CWellLocation> &locations)
{
    QStringList texts;
    texts.reserve(locations.size());
    for (const CWellLocation &location : locations)
        texts << location.toString(CWellLocation::WholePlate);
    return texts.join(QLatin1Char(' '));
}

int AbstractExperimentResultsTreeModel::outlierCheckState(const QList<CWellData> &wells, int analyteId)
{
    int outliers = 0;
    for (const CWellData &well : wells) {
        if (well.isOutlier(analyteId))
            ++outliers;
    }
    // An empty list has zero outliers and gives Unchecked; three wells with one outlier give
    // PartiallyChecked, and three with three give Checked.
    if (outliers == 0)
        return Qt::Unchecked;
    return outliers == wells.size() ? Qt::Checked : Qt::PartiallyChecked;
}

ConcentrationEstimate AbstractExperimentResultsTreeModel::statisticOfSet(CurveFittingApi *adapter,
                                                                         SetStatistic statistic,
                                                                         const QList<CWellData> &wells,
                                                                         const QString &curveId, int analyteId)
{
    ConcentrationEstimate none;
    none.valid = false;
    // No adapter, or no well counted for the analyte, gives an invalid estimate rather than a
    // statistic of nothing.
    if (!adapter || !anyWellInUse(wells, analyteId))
        return none;
    ConcentrationEstimate response;
    switch (statistic) {
    case SetStatistic::Mean:
        return adapter->averageInterpolatedConcentration(wells, curveId, analyteId);
    case SetStatistic::MeanSd:
        return adapter->stdDevConcentration(wells, curveId, analyteId);
    case SetStatistic::MeanCv:
        return adapter->coeffVariancePercentConcentration(wells, curveId, analyteId);
    case SetStatistic::MeanRecovery:
        return adapter->averageRecovery(wells, curveId, analyteId);
    // Response statistics fill only value; valid keeps whatever a default ConcentrationEstimate
    // holds.
    case SetStatistic::Response:
        response.value = adapter->averageResponse(wells, analyteId);
        return response;
    case SetStatistic::ResponseSd:
        response.value = adapter->stdDevResponse(wells, analyteId);
        return response;
    case SetStatistic::ResponseCv:
        response.value = adapter->coeffVariancePercentResponse(wells, analyteId);
        return response;
    }
    // Reached only for a SetStatistic value outside the listed cases.
    return none;
}

bool AbstractExperimentResultsTreeModel::anyWellInUse(const QList<CWellData> &wells, int analyteId)
{
    return std::any_of(wells.cbegin(), wells.cend(),
                       [analyteId](const CWellData &well) { return CurveFittingApi::counted(well, analyteId); });
}

QVariant AbstractExperimentResultsTreeModel::shownValue(const ConcentrationEstimate &value)
{
    // An invalid estimate is shown as FormatRule::MISSING_VALUE instead of a number.
    return value.valid ? QVariant(value.value) : QVariant(FormatRule::MISSING_VALUE);
}

void AbstractExperimentResultsTreeModel::getWarningDecorations(const QList<FittedConcFlag> &fittedFlags,
                                                               const QList<BackCalcFlag> &backCalcFlags,
                                                               CGroupData::GroupType type, QVariant &icon,
                                                               QVariant &tooltip, QVariant &text) const
{
    const auto hasBackCalc = [&backCalcFlags](int flag) {
        for (BackCalcFlag f : backCalcFlags) {
            if (int(f) == flag)
                return true;
        }
        return false;
    };
    const auto hasFitted = [&fittedFlags](int flag) {
        for (FittedConcFlag f : fittedFlags) {
            if (int(f) == flag)
                return true;
        }
        return false;
    };
    // The first matching test wins: back-calculation flag 2 or 3 gives the above-curve EXT, else
    // back-calculation flag 1 the below-curve EXT, else fitted flag 1 gives ND, else fitted flag 2
    // gives BLOQ, except in StandardCurve groups; with none of these, all three outputs are
    // cleared.
    if (hasBackCalc(2) || hasBackCalc(3)) {
        icon = QVariant::fromValue(m_extOverIcon);
        tooltip = tr("Response is above the curve - using extrapolated values");
        text = QStringLiteral("EXT");
    } else if (hasBackCalc(1)) {
        icon = QVariant::fromValue(m_extUnderIcon);
        tooltip = tr("Response is below the curve - using extrapolated values");
        text = QStringLiteral("EXT");
    } else if (hasFitted(1)) {
        icon = QVariant::fromValue(m_ndIcon);
        tooltip = tr("Result is below limit of detection (LoD)");
        text = QStringLiteral("ND");
    } else if (hasFitted(2) && type != CGroupData::StandardCurve) {
        icon = QVariant::fromValue(m_warningIcon);
        tooltip = tr("Result is below the lower limit of quantification (LLoQ)");
        text = QStringLiteral("BLOQ");
    } else {
        icon = QVariant();
        tooltip = QVariant();
        text = QVariant();
    }
}

void AbstractExperimentResultsTreeModel::setUnits(const QString &units)
{
    m_units = units;
}

QString AbstractExperimentResultsTreeModel::units() const
{
    return m_units;
}

void AbstractExperimentResultsTreeModel::updateCachedData()
{
    // Only requests a rebuild; when the scheduler coalesces, several signals in one turn cost a
    // single rebuild.
    m_scheduler->request();
}

void AbstractExperimentResultsTreeModel::rebuild()
{
    // While m_rebuilding is set, replaceRoot parks the old root instead of deleting it, so old
    // items outlive the reset.
    m_rebuilding = true;
    beginResetModel();
    // The old rows go to the spare pool before the subclass builds, so newRow can reuse them.
    retireRows();
    prepareRebuild();
    refreshCurveMap();
    createTreeStructure();
    populateTreeWithData();
    // Flag rules inside the reset: the views read the finished cells once.
    autoFlagRulesChanged();
    endResetModel();
    m_rebuilding = false;
    // The old root parked by replaceRoot is freed only after endResetModel.
    delete m_retiredRoot;
    m_retiredRoot = nullptr;
    // Rows the new tree did not need.
    qDeleteAll(m_spareRows);
    m_spareRows.clear();
}

void AbstractExperimentResultsTreeModel::retireRows()
{
    if (!m_root)
        return;
    // Walks the tree without recursion: each taken row adds its children to pending and is
    // detached and pooled; reserve allows about three nodes per top-level row, e.g. two rollups
    // with three wells each pool eight rows.
    QList<CTreeItem *> pending = m_root->takeChildren();
    m_spareRows.reserve(m_spareRows.size() + pending.size() * 3);
    while (!pending.isEmpty()) {
        CTreeItem *row = pending.takeLast();
        pending += row->takeChildren();
        row->setParentItem(nullptr);
        // Every node below the root is made as a row record.
        m_spareRows << static_cast<CustomTreeItem *>(row);
    }
}

QList<AbstractExperimentResultsTreeModel::ReplicateSet>
AbstractExperimentResultsTreeModel::replicateSets(const CPlateData &plate, const QList<QString> &groups)
{
    QList<ReplicateSet> sets;
    QList<CWellLocation> handled;
    for (const CWellLocation &location : plate.locations()) {
        const CWellData well = plate.wellAt(location);
        // Skips wells with run status 0, wells outside the listed groups, and wells already placed
        // in an earlier set.
        if (well.getRunStatus() == 0 || !groups.contains(well.group().name()) || handled.contains(location))
            continue;
        // A set starts at the first well found, with its group; its members are that well and its
        // replicates that ran, e.g. A1 with replicates A2 and A3, where A3 has status 0, gives
        // members A1 and A2, and A2 is then never a start.
        ReplicateSet set{location, well.group(), {}};
        QList<CWellLocation> members{location};
        members += plate.replicatesForWell(location);
        for (const CWellLocation &member : members) {
            const CWellData memberWell = plate.wellAt(member);
            if (memberWell.getRunStatus() == 0)
                continue;
            set.members.push_back({member, memberWell.group()});
            if (!handled.contains(member))
                handled << member;
        }
        sets << set;
    }
    return sets;
}

AbstractExperimentResultsTreeModel::CustomTreeItem *AbstractExperimentResultsTreeModel::newRow(CTreeItem *parent)
{
    // With an empty pool a fresh item is made; otherwise a pooled row gets its data and every
    // record field reset, so nothing from its earlier use leaks into the new tree.
    if (m_spareRows.isEmpty())
        return new CustomTreeItem({}, parent);
    // One shared Blank group is the reset value for each reused row.
    static const CGroupData blank(CGroupData::Blank);
    CustomTreeItem *row = m_spareRows.takeLast();
    row->clearData();
    row->setParentItem(parent);
    row->plateId = -1;
    row->location = CWellLocation();
    row->standardName.clear();
    row->multiAnalyteFit = CCurveFitMap();
    row->singleAnalyteFit = CCurveFit::FourPL;
    row->groupData = blank;
    row->analyteId = -1;
    row->curveColor = QColor();
    row->statistic.clear();
    return row;
}

bool AbstractExperimentResultsTreeModel::isRebuilding() const
{
    return m_rebuilding;
}

void AbstractExperimentResultsTreeModel::populateTreeWithData()
{
    if (!m_root)
        return;
    QSharedPointer<CTest> owner = test();
    CPlates *plates = owner ? owner->plateList() : nullptr;
    // Estimates are memoised only for this pass and cleared at both ends, so a later pass sees
    // fresh fits.
    m_memoising = true;
    m_estimates.clear();
    populateStarted();
    for (int i = 0; i < m_root->childCount(); ++i) {
        auto *row = static_cast<CustomTreeItem *>(m_root->child(i));
        const CPlateData *plate = plates ? plates->find(row->plateId) : nullptr;
        // A plate removed since the rows were made: the rebuild it requested
        // is pending and will drop the row.
        if (!plate)
            continue;
        // A row with children is a rollup: its wells are filled first, then the rollup from their
        // locations and data, in child order.
        if (row->childCount() > 0) {
            QList<CWellLocation> locations;
            QList<CWellData> wells;
            for (int c = 0; c < row->childCount(); ++c) {
                auto *child = static_cast<CustomTreeItem *>(row->child(c));
                const CWellData well = plate->wellAt(child->location);
                locations << child->location;
                wells << well;
                populateIndividualWellNode(*plate, well, child);
            }
            populateRollupNode(*plate, locations, wells, row);
        } else {
            populateIndividualWellNode(*plate, plate->wellAt(row->location), row);
        }
    }
    m_memoising = false;
    m_estimates.clear();
}

void AbstractExperimentResultsTreeModel::showResultsBelowLodChanged()
{
    // Rows that wait for a rebuild get their values from it.
    if (m_scheduler->isDirty() || m_scheduler->isSuspended()) {
        m_scheduler->request();
        return;
    }
    // Otherwise the tree keeps its shape and only its values are refilled, without a reset.
    populateTreeWithData();
    // Values shown for the first time may break a flag rule.
    autoFlagRulesChanged();
    const int rows = rowCount();
    const int columns = columnCount();
    // An empty model emits nothing, since index(rows - 1, ...) would be invalid.
    if (rows == 0 || columns == 0)
        return;
    // One range for the top level, then one per rollup for its children, since a range covers a
    // single parent; the empty role list means every role may have changed.
    emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {});
    for (int r = 0; r < rows; ++r) {
        const QModelIndex parentIndex = index(r, 0);
        const int children = rowCount(parentIndex);
        const int childColumns = columnCount(parentIndex);
        if (children > 0 && childColumns > 0)
            emit dataChanged(index(0, 0, parentIndex), index(children - 1, childColumns - 1, parentIndex), {});
    }
}

void AbstractExperimentResultsTreeModel::listenToTest()
{
    // Qt::UniqueConnection keeps repeated calls from connecting a signal twice.
    QAbstractExperimentItemModel::listenToTest();
    QSharedPointer<CTest> owner = test();
    if (!owner)
        return;
    CPlates *plates = owner->plateList();
    connect(plates, &CPlates::groupMembersChanged, this, &AbstractExperimentResultsTreeModel::updateCachedData,
            Qt::UniqueConnection);
    connect(plates, &CTestDataManager::dataChanged, this, &AbstractExperimentResultsTreeModel::updateCachedData,
            Qt::UniqueConnection);
    connect(plates, &CTestDataManager::nameChanged, this, &AbstractExperimentResultsTreeModel::updateCachedData,
            Qt::UniqueConnection);
    // Settings signals are wired only when the test has a configuration file.
    if (CUserConfigurationFile *settings = owner->userConfigurationFile().data()) {
        connect(settings, &CUserConfigurationFile::autoFlagRulesChanged, this,
                &AbstractExperimentResultsTreeModel::autoFlagRulesChanged, Qt::UniqueConnection);
        connect(settings, &CUserConfigurationFile::showResultsBelowLodChanged, this,
                &AbstractExperimentResultsTreeModel::showResultsBelowLodChanged, Qt::UniqueConnection);
    }
    connect(owner->analyteList(), &CTestDataManager::nameChanged, this,
            &AbstractExperimentResultsTreeModel::onAnalyteNameChanged, Qt::UniqueConnection);
}

void AbstractExperimentResultsTreeModel::unlistenToTest()
{
    QAbstractExperimentItemModel::unlistenToTest();
    // Only the plate-list connections to this model are removed here, after the base class's own
    // disconnects.
    if (QSharedPointer<CTest> owner = test())
        disconnect(owner->plateList(), nullptr, this, nullptr);
}

void AbstractExperimentResultsTreeModel::onAnalyteNameChanged(int)
{
    // The subclass reacts to the rename first; the rebuild then follows through the scheduler.
    analyteRenamed();
    updateCachedData();
}

void AbstractExperimentResultsTreeModel::createRootNode()
{
    replaceRoot(new CTreeItem(nullptr));
}

void AbstractExperimentResultsTreeModel::replaceRoot(CTreeItem *root)
{
    if (root == m_root)
        return;
    // During a rebuild the old root must stay alive until the reset ends, so it is parked in
    // m_retiredRoot and freed by rebuild; outside a rebuild it is deleted at once.
    if (m_rebuilding) {
        // Two replacements in one rebuild keep only the first old root.
        if (m_retiredRoot)
            delete m_root;
        else
            m_retiredRoot = m_root;
    } else {
        delete m_root;
    }
    m_root = root;
}

void AbstractExperimentResultsTreeModel::refreshCurveMap()
{
    // Maps each standard name, fit and analyte of the experiment's ordered standards to the
    // plates' curve id; with no experiment or no test the map stays empty and curveIdFor returns
    // an empty string.
    m_curveMap.clear();
    const CExperimentData *experimentData = experiment();
    QSharedPointer<CTest> owner = test();
    if (!experimentData || !owner)
        return;
    CPlates *plates = owner->plateList();
    for (const CExperimentCurveItem &curve : experimentData->orderedStandards()) {
        const CCurveFitMap fits = curve.fit();
        for (int analyteId : fits.analyteIds()) {
            const CCurveInfo key(curve.standardName(), fits.curveFit(analyteId), analyteId);
            m_curveMap.insert(key, plates->standardCurve(key).curveId());
        }
    }
}

QString AbstractExperimentResultsTreeModel::curveIdFor(const QString &standardName, CCurveFit::FitOption fit,
                                                       int analyteId) const
{
    return m_curveMap.value(CCurveInfo(standardName, fit, analyteId));
}

bool AbstractExperimentResultsTreeModel::EstimateKey::operator==(const EstimateKey &other) const
{
    return plateId == other.plateId && location == other.location && analyteId == other.analyteId &&
           unknown == other.unknown && curveId == other.curveId;
}

size_t qHash(const AbstractExperimentResultsTreeModel::EstimateKey &key, size_t seed)
{
    // The location by its numbers: its own hash goes through its text.
    return qHashMulti(seed, key.plateId, key.location.row(), key.location.col(), key.curveId, key.analyteId,
                      key.unknown);
}

ConcentrationEstimate AbstractExperimentResultsTreeModel::estimate(int plateId, const CWellLocation &location,
                                                                   const CWellData &well, const QString &curveId,
                                                                   int analyteId, bool unknown)
{
    QSharedPointer<CTest> owner = test();
    if (!owner || !owner->signalProcessor()) {
        ConcentrationEstimate none;
        none.valid = false;
        return none;
    }
    // Outside a fill pass every call goes to the signal processor; inside one, an equal key of
    // plate, location, curve, analyte and unknown reuses the first result, so a well estimated
    // twice in one pass costs one call.
    if (!m_memoising)
        return owner->signalProcessor()->estimateConcentration(well, curveId, analyteId, unknown);
    const EstimateKey key{plateId, location, curveId, analyteId, unknown};
    auto found = m_estimates.constFind(key);
    if (found != m_estimates.constEnd())
        return *found;
    const ConcentrationEstimate result =
        owner->signalProcessor()->estimateConcentration(well, curveId, analyteId, unknown);
    m_estimates.insert(key, result);
    return result;
}

AbstractExperimentResultsTreeModel::CustomTreeItem *AbstractExperimentResultsTreeModel::rowItem(
    const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    CTreeItem *item = itemForIndex(index);
    // Every node below the root is made as a row record.
    return item && item != m_root ? static_cast<CustomTreeItem *>(item) : nullptr;
}

bool AbstractExperimentResultsTreeModel::mayMarkOutliers() const
{
    QSharedPointer<CTest> owner = test();
    return owner && owner->securityPolicy() &&
           owner->securityPolicy()->hasPermission(ExperimentPermissions::MarkOutliers);
}

QString AbstractExperimentResultsTreeModel::analyteName(int analyteId) const
{
    QSharedPointer<CTest> owner = test();
    if (!owner)
        return QString();
    const CAnalyteData *analyte = owner->analyteList()->find(analyteId);
    return analyte ? analyte->name() : QString();
}

QString AbstractExperimentResultsTreeModel::locationText(const CWellLocation &location) const
{
    // Packs the row into the high 16 bits and the column into the low 16; e.g. row 2, column 5
    // gives 0x00020005.
    const quint32 key = (quint32(location.row()) << 16) | (quint32(location.col()) & 0xffffu);
    auto found = m_locationTexts.constFind(key);
    if (found != m_locationTexts.constEnd())
        return *found;
    // The first request formats and stores the text; later ones return the stored copy.
    return *m_locationTexts.insert(key, location.toString(CWellLocation::WholePlate));
}

QString AbstractExperimentResultsTreeModel::replicateText(const QList<CWellLocation> &locations) const
{
    QStringList texts;
    texts.reserve(locations.size());
    for (const CWellLocation &location : locations)
        texts << locationText(location);
    return texts.join(QLatin1Char(' '));
}

QVariant AbstractExperimentResultsTreeModel::swatch(const QColor &color) const
{
    // Invalid colors share the transparent swatch; swatches are cached by RGBA value, so one 10 by
    // 10 pixmap serves every row of a color.
    const QColor fill = color.isValid() ? color : QColor(Qt::transparent);
    auto found = m_swatches.constFind(fill.rgba());
    if (found != m_swatches.constEnd())
        return *found;
    QPixmap pixmap(10, 10);
    pixmap.fill(fill);
    return *m_swatches.insert(fill.rgba(), QVariant::fromValue(pixmap));
}

std::optional<double> AbstractExperimentResultsTreeModel::shownNumber(const QVariant &shown)
{
    // Numbers are stored as numbers: no text round trip for them.
    switch (shown.typeId()) {
    case QMetaType::Double:
        return shown.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return shown.toDouble();
    case QMetaType::UnknownType:
        return std::nullopt;
    default:
        break;
    }
    // Other types go through their text: empty text is no number, text that does not parse, like a
    // flag, gives nullopt, and e.g. "12.5" gives 12.5.
    if (shown.toString().isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const double value = shown.toDouble(&isNumber);
    return isNumber ? std::optional<double>(value) : std::nullopt;
}

namespace {

// QIcon has no equality: two icons are the same when they share their data.
bool sameDecoration(const QVariant &a, const QVariant &b)
{
    // Two invalid values count as the same, one invalid and one valid do not; any pair that is not
    // two icons counts as different.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.metaType() == QMetaType::fromType<QIcon>() && b.metaType() == QMetaType::fromType<QIcon>())
        return a.value<QIcon>().cacheKey() == b.value<QIcon>().cacheKey();
    return false;
}

} // namespace

// Writes tooltip and decoration only where they differ and returns the roles it changed; the list
// is empty when both already matched.
QList<int> AbstractExperimentResultsTreeModel::writeFlag(CTreeItem *item, int column, const QVariant &tooltip,
                                                         const QVariant &icon)
{
    QList<int> changed;
    if (item->data(column, Qt::ToolTipRole) != tooltip) {
        item->setData(column, tooltip, Qt::ToolTipRole);
        changed << Qt::ToolTipRole;
    }
    if (!sameDecoration(item->data(column, Qt::DecorationRole), icon)) {
        item->setData(column, icon, Qt::DecorationRole);
        changed << Qt::DecorationRole;
    }
    return changed;
}
