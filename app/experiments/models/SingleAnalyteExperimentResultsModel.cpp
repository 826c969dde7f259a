/*
 * Builds and fills the results tree of one experiment and turns user edits into undo commands on
 * the test. createTreeStructure lays out a top-level roll-up row for each curve, analyte, plate
 * and replicate set, with one row per member well below it. It stores only identity fields such as
 * plate, location, analyte and fit. populateIndividualWellNode and populateRollupNode then fill
 * the visible columns, using the headers and analyte names that populateStarted caches.
 * checkAutoFlagRule walks the tree to mark cells that a flag rule names. setData never writes rows
 * directly: each edit becomes a command run through the test.
 */
#include "SingleAnalyteExperimentResultsModel.h"

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "CurveFittingApi.h"
#include "FlagDataRule.h"
#include "FormatRule.h"
#include "OutsideText.h"
#include "QSelectOutliersCommand.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "QSetSampleIdCommand.h"
#include "ResultsEditing.h"

#include <QIcon>
#include <QPointF>

namespace {

// Keys into the well's raw signal map; shouldSetDefectFlag treats a missing key as 0.
const QString DEFECT_SCORE = QStringLiteral("Defect Score");
const QString DEFECT_BINS = QStringLiteral("Defect Bins");

// Columns that setAlignment right-aligns on the header row: Expected, Dilution, the result and
// response values with their spreads, Recovery and Count.
const int NUMERIC_COLUMNS[] = {
    SingleAnalyteExperimentResultsModel::Expected,   SingleAnalyteExperimentResultsModel::Dilution,
    SingleAnalyteExperimentResultsModel::Result,     SingleAnalyteExperimentResultsModel::ResultSd,
    SingleAnalyteExperimentResultsModel::ResultCv,   SingleAnalyteExperimentResultsModel::Response,
    SingleAnalyteExperimentResultsModel::ResponseCv, SingleAnalyteExperimentResultsModel::ResponseSd,
    SingleAnalyteExperimentResultsModel::Recovery,   SingleAnalyteExperimentResultsModel::Count};

// A response the input held no number for shows as an empty cell.
QVariant numberOrEmpty(double value)
{
    // NaN and both infinities count as "no number"; any finite value, including 0, is shown as is.
    return std::isfinite(value) ? QVariant(value) : QVariant(QString());
}

} // namespace

// The flag-rule icon is built once here and shared by every flagged cell.
SingleAnalyteExperimentResultsModel::SingleAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test,
                                                                         QObject *parent)
    : AbstractExperimentResultsTreeModel(experimentId, test, parent)
    , m_flagRuleIcon(QVariant::fromValue(QIcon(FlagDataRule::FLAG_ICON_PATH)))
{
    // The header row is built before updateCachedData runs, so any header lookup during that call
    // finds real text instead of the empty string that header() gives without a root.
    createRootNode();
    updateCachedData();
}

SingleAnalyteExperimentResultsModel::~SingleAnalyteExperimentResultsModel() = default;

QString SingleAnalyteExperimentResultsModel::header(int column) const
{
    // Gives the current header text, which includes units once setUnits has run.
    return root() ? root()->data(column, Qt::DisplayRole).toString() : QString();
}

void SingleAnalyteExperimentResultsModel::createRootNode()
{
    QSharedPointer<CTest> owner = test();
    // The test's response label names three headers; for example, a label "RFU" gives "RFU", "RFU
    // CV" and "RFU SD".
    const QString response = owner ? owner->responseLabel() : QStringLiteral("Response");
    // The 21 entries follow the Column enum in order, so a header's position in this list is its
    // column number (Plate 0 through ExcludeReason 20).
    const QStringList headers = {tr("Plate"),       tr("Group"),    tr("Location"),      tr("Well ID"),
                                 tr("Analyte"),     tr("Expected"), tr("Unk. Dilution"), tr("Sample ID"),
                                 tr("Standard"),    tr("Fit"),      tr("Result"),        tr("Message"),
                                 tr("Result SD"),   tr("Result CV"), response,           response + tr(" CV"),
                                 response + tr(" SD"), tr("Recovery"), tr("n"),          tr("Exclude"),
                                 tr("Exclude Reason")};
    auto *node = new CTreeItem(nullptr);
    for (int column = 0; column < headers.size(); ++column)
        node->setData(column, headers.at(column), Qt::DisplayRole);
    // Alignment is set only after the new root is in place, and it applies to the header row only.
    replaceRoot(node);
    setAlignment(node);
}

void SingleAnalyteExperimentResultsModel::setAlignment(CTreeItem *item)
{
    for (int column : NUMERIC_COLUMNS)
        item->setData(column, int(Qt::AlignRight), Qt::TextAlignmentRole);
}

void SingleAnalyteExperimentResultsModel::setUnits(const QString &units)
{
    if (!root())
        return;
    // For units "ng/mL", the headers become "Expected (ng/mL)" and "Interp. (ng/mL)". Because the
    // Result header text changes, the statistic keys cached later change with it.
    root()->setData(Expected, tr("Expected (") + units + QLatin1Char(')'), Qt::DisplayRole);
    root()->setData(Result, tr("Interp. (") + units + QLatin1Char(')'), Qt::DisplayRole);
    // The signal covers columns Expected through Result (5 to 10), a wider span than the two
    // headers actually written.
    emit headerDataChanged(Qt::Horizontal, Expected, Result);
}

void SingleAnalyteExperimentResultsModel::createTreeStructure()
{
    CTreeItem *top = root();
    // Clears the old rows first, so a missing experiment or test leaves an empty tree rather than
    // stale rows.
    top->removeAllChildren();
    const CExperimentData *experimentData = experiment();
    QSharedPointer<CTest> owner = test();
    if (!experimentData || !owner)
        return;
    CPlates *plates = owner->plateList();
    const QList<CExperimentCurveItem> curves = experimentData->orderedStandards();
    // The index p is the position of the curve in orderedStandards, and it also selects that
    // curve's sample groups and colour.
    for (int p = 0; p < curves.size(); ++p) {
        const CExperimentCurveItem &curve = curves.at(p);
        const CCurveFitMap fits = curve.fit();
        const QList<QString> sampleGroups = experimentData->sampleGroups(p);
        const QColor color = experimentData->colorForStandardCurve(p);
        QList<QList<ReplicateSet>> setsOfPlates;
        // Replicate sets are worked out once per plate for each curve and reused for every analyte
        // of that curve's fit map.
        for (int i = 0; i < plates->size(); ++i)
            setsOfPlates << replicateSets(*plates->at(i), sampleGroups);
        // With 2 plates, 3 analytes and 4 sets per plate, this loop yields 24 roll-up rows.
        for (int analyteId : fits.analyteIds()) {
            const CCurveFit::FitOption fit = fits.curveFit(analyteId);
            for (int i = 0; i < plates->size(); ++i) {
                const int plateId = plates->idAt(i);
                for (const ReplicateSet &set : std::as_const(setsOfPlates.at(i))) {
                    // A roll-up row and its wells share every identity field except location and
                    // group.
                    const auto makeRow = [&](const CWellLocation &at, const CGroupData &group, CTreeItem *parent) {
                        CustomTreeItem *row = newRow(parent);
                        row->plateId = plateId;
                        row->location = at;
                        row->standardName = curve.standardName();
                        row->singleAnalyteFit = fit;
                        row->groupData = group;
                        row->analyteId = analyteId;
                        row->curveColor = color;
                        return row;
                    };
                    // Each member's row is attached to the roll-up before the roll-up is appended
                    // to the top row.
                    CustomTreeItem *rollup = makeRow(set.location, set.group, top);
                    for (const auto &[member, group] : set.members)
                        rollup->appendChild(makeRow(member, group, rollup));
                    top->appendChild(rollup);
                }
            }
        }
    }
}

void SingleAnalyteExperimentResultsModel::resetNode(CustomTreeItem *item) const
{
    // Every display cell is blanked first, so a refilled row keeps nothing from its last fill.
    item->fillData(Qt::DisplayRole, COLUMN_COUNT, QString());
    item->clearData(Qt::EditRole);
    // A reused or refilled row may have been a set without a well in use.
    item->clearData(CUserRoles::NoWellInUseRole);
    const QVariant placeholder(FormatRule::MISSING_VALUE);
    // Result and Recovery show the placeholder until a valid estimate replaces it. A roll-up row
    // also gets it in its SD and CV cells, while a well row leaves those cells empty.
    item->setData(Result, placeholder, Qt::DisplayRole);
    item->setData(Recovery, placeholder, Qt::DisplayRole);
    if (item->childCount() > 0) {
        item->setData(ResultSd, placeholder, Qt::DisplayRole);
        item->setData(ResultCv, placeholder, Qt::DisplayRole);
    }
}

// Touches only the Message column. Flag-rule marks in other columns stay in place.
void SingleAnalyteExperimentResultsModel::clearFlags(CustomTreeItem *item)
{
    item->setData(Message, QVariant(), Qt::DecorationRole);
    item->setData(Message, QVariant(), Qt::ToolTipRole);
    item->setData(Message, QString(), Qt::DisplayRole);
}

void SingleAnalyteExperimentResultsModel::setPeakwiseFlags(const QList<FittedConcFlag> &fittedFlags,
                                                           const QList<BackCalcFlag> &backCalcFlags,
                                                           CustomTreeItem *item)
{
    QVariant icon;
    QVariant tooltip;
    QVariant text;
    // getWarningDecorations fills all three outputs through its reference arguments.
    getWarningDecorations(fittedFlags, backCalcFlags, item->groupData.type(), icon, tooltip, text);
    item->setData(Message, icon, Qt::DecorationRole);
    item->setData(Message, tooltip, Qt::ToolTipRole);
    // An invalid text becomes an empty string, so the Message cell never holds a null display
    // value.
    item->setData(Message, text.isValid() ? text : QVariant(QString()), Qt::DisplayRole);
}

bool SingleAnalyteExperimentResultsModel::shouldSetDefectFlag(const CWellData &well, int analyteId) const
{
    const QMap<QString, double> raw = well.rawSignalValues(analyteId);
    const double score = raw.value(DEFECT_SCORE, 0.0);
    const double binsValue = raw.value(DEFECT_BINS, 0.0);
    // Converting NaN or infinity to an integer is undefined, so those values count as zero bins.
    // Finite values are truncated, so 4.9 becomes 4.
    const qint64 bins = std::isfinite(binsValue) ? qint64(binsValue) : 0;
    const double perEvent = well.getDefectsPerDe();
    const bool manyBins = bins > defectBinLimit();
    const bool manyPerEvent = perEvent > defectsPerEventLimit();
    // Every comparison is strict. A score above the upper limit flags the well alone. A score at
    // or below the lower limit needs both the bin count and the per-event rate over their limits.
    // A score in between needs only one of them. A NaN score fails every comparison.
    return score > upperDefectScoreLimit() || (manyBins && manyPerEvent) ||
           ((manyBins || manyPerEvent) && score > lowerDefectScoreLimit());
}

void SingleAnalyteExperimentResultsModel::setDefectFlag(CustomTreeItem *item)
{
    // Overwrites any text, icon or tooltip that setPeakwiseFlags wrote, so a defect wins over fit
    // warnings in the Message column.
    item->setData(Message, QVariant::fromValue(QIcon(QStringLiteral(":/resources/defect-flag.png"))),
                  Qt::DecorationRole);
    item->setData(Message, tr("Defects"), Qt::DisplayRole);
    item->setData(Message, tr("Well(s) have defects"), Qt::ToolTipRole);
}

void SingleAnalyteExperimentResultsModel::setRollupWarningFlag(CustomTreeItem *item)
{
    QStringList texts;
    bool flagged = false;
    for (int c = 0; c < item->childCount(); ++c) {
        CTreeItem *child = item->child(c);
        // Excluded replicates, and replicates whose Message cell has no icon, do not count.
        if (child->data(Exclude, Qt::CheckStateRole).toInt() == Qt::Checked ||
            !child->data(Message, Qt::DecorationRole).isValid())
            continue;
        flagged = true;
        const QString text = child->data(Message, Qt::DisplayRole).toString();
        // Distinct texts in the order the replicates show them.
        if (!texts.contains(text))
            texts << text;
    }
    // For example, three in-use flagged wells showing "Defects", "Defects" and "Defects" give the
    // text "Defects" with the warning icon.
    if (flagged) {
        item->setData(Message, QVariant::fromValue(m_warningIcon), Qt::DecorationRole);
        item->setData(Message, tr("One or more replicates are flagged"), Qt::ToolTipRole);
        item->setData(Message, texts.join(QStringLiteral(", ")), Qt::DisplayRole);
    } else {
        item->setData(Message, QVariant(), Qt::DecorationRole);
        item->setData(Message, QVariant(), Qt::ToolTipRole);
        item->setData(Message, QString(), Qt::DisplayRole);
    }
}

void SingleAnalyteExperimentResultsModel::populateStarted()
{
    // The cached headers become the StatisticRole keys, so they follow the header text that is
    // current when a fill pass starts.
    m_statisticHeaders.clear();
    for (int column = 0; column < COLUMN_COUNT; ++column)
        m_statisticHeaders << QVariant(header(column));
    m_analyteNames.clear();
    if (QSharedPointer<CTest> owner = test()) {
        // Row fillers read names only from this cache, so an analyte missing from the list shows
        // an empty name.
        for (int analyteId : owner->analyteList()->ids())
            m_analyteNames.insert(analyteId, analyteName(analyteId));
    }
}

// Returning true means this method supplied the value for that column and role, even if the value
// is an invalid QVariant. Returning false leaves the lookup to the stored data.
bool SingleAnalyteExperimentResultsModel::rowConstant(const CustomTreeItem *row, int column, int role,
                                                      QVariant &value) const
{
    switch (role) {
    case CUserRoles::StatisticRole: {
        // The display rules' key: the column's header, for the columns a
        // rule may format; a roll-up has its spreads, a well row its place.
        bool keyed = false;
        switch (column) {
        case SampleId:
        case Expected:
        case Dilution:
        case Result:
        case Recovery:
        case Response:
        case ExcludeReason:
            keyed = true;
            break;
        case Location:
            keyed = row->childCount() == 0;
            break;
        case ResultSd:
        case ResultCv:
        case ResponseCv:
        case ResponseSd:
            keyed = row->childCount() > 0;
            break;
        default:
            break;
        }
        // For StatisticRole the result is always true. A column that is not keyed gets an invalid
        // key, so no rule applies to it.
        value = keyed ? m_statisticHeaders.value(column) : QVariant();
        return true;
    }
    case CUserRoles::AnalyteIdRole:
        // Only the Expected and Result cells carry the analyte id.
        if (column != Expected && column != Result)
            return false;
        value = row->analyteId;
        return true;
    case CUserRoles::AnalyteNameRole:
        if (column != Plate)
            return false;
        value = m_analyteNames.value(row->analyteId);
        return true;
    case CUserRoles::GroupDataRole:
        if (column != Plate)
            return false;
        value = QVariant::fromValue(row->groupData);
        return true;
    // The Group cell shows the group's icon, and the Standard cell shows a swatch in the curve's
    // colour.
    case Qt::DecorationRole:
        if (column == Group)
            value = QVariant::fromValue(row->groupData.icon());
        else if (column == Standard)
            value = swatch(row->curveColor);
        else
            return false;
        return true;
    default:
        return false;
    }
}

QVariant SingleAnalyteExperimentResultsModel::rowFont(const CustomTreeItem *row, int column) const
{
    if (column < 0 || column >= COLUMN_COUNT)
        return QVariant();
    // A roll-up is struck out when all its replicates are excluded, a well
    // row when its well is; the count and exclusion columns never are.
    const bool rollup = row->childCount() > 0;
    const bool excluded = row->data(Exclude, Qt::CheckStateRole).toInt() == Qt::Checked;
    // Striking stops at Recovery (17) on a roll-up and at Count (18) on a well row. Only the
    // Qt::Checked state strikes, so a partly excluded roll-up is not struck.
    const int lastStruck = rollup ? Recovery : Count;
    // Only a well row that sits under a roll-up gets the second flag set.
    const bool child = row->parentItem() != root();
    return font(rollup, !rollup && child, excluded && column <= lastStruck);
}

void SingleAnalyteExperimentResultsModel::populateIndividualWellNode(const CPlateData &plate, const CWellData &well,
                                                                     CustomTreeItem *item)
{
    QSharedPointer<CTest> owner = test();
    // The curve id is worked out before resetNode runs. It depends only on identity fields, which
    // the reset leaves alone.
    const QString curveId = curveIdFor(item->standardName, item->singleAnalyteFit, item->analyteId);
    const int analyteId = item->analyteId;
    const QString name = m_analyteNames.value(analyteId);
    resetNode(item);
    clearFlags(item);

    item->setData(Plate, plate.name(), Qt::DisplayRole);
    item->setData(WellId, well.replicateGroup(), Qt::DisplayRole);
    item->setData(Location, locationText(item->location), Qt::DisplayRole);
    item->setData(SampleId, well.sampleID(), Qt::DisplayRole);
    item->setData(SampleId, well.sampleID(), Qt::EditRole);
    item->setData(Analyte, name, Qt::DisplayRole);

    const bool unknown = item->groupData.type() == CGroupData::Unknown;
    // An unknown shows a dilution and leaves Expected empty. Every other group type shows an
    // expected concentration and leaves Dilution empty.
    if (unknown) {
        const double dilution = well.dilutionFactor(analyteId);
        item->setData(Dilution, dilution, Qt::DisplayRole);
        item->setData(Dilution, dilution, Qt::EditRole);
    } else {
        const double expected = well.expectedConcentration(analyteId);
        item->setData(Expected, expected, Qt::DisplayRole);
        item->setData(Expected, expected, Qt::EditRole);
    }

    item->setData(Group, well.group().name(), Qt::DisplayRole);
    item->setData(Standard, item->standardName, Qt::DisplayRole);
    item->setData(Fit, CCurveFit::curveFitEnumToString(item->singleAnalyteFit), Qt::DisplayRole);

    const ConcentrationEstimate result =
        estimate(item->plateId, item->location, well, curveId, analyteId, well.group().type() == CGroupData::Unknown);
    // Recovery is computed only for a valid result on a row that is not an unknown, and only when
    // the test has a signal processor.
    if (result.valid) {
        item->setData(Result, result.value, Qt::DisplayRole);
        if (!unknown && owner && owner->signalProcessor()) {
            const ConcentrationEstimate recovery = owner->signalProcessor()->recovery(well, curveId, analyteId);
            if (recovery.valid)
                item->setData(Recovery, recovery.value, Qt::DisplayRole);
        }
    }
    // Fit flags are written before the defect check, so setDefectFlag can replace them.
    setPeakwiseFlags(result.fittedConcFlags, result.backCalcFlags, item);

    item->setData(Response, numberOrEmpty(well.response(analyteId)), Qt::DisplayRole);
    const QString reason = well.getOutlierReason(analyteId);
    item->setData(ExcludeReason, reason, Qt::DisplayRole);
    item->setData(ExcludeReason, reason, Qt::EditRole);

    const bool outlier = well.isOutlier(analyteId);
    // The check state is stored as an int, which the exclusion checks compare with Qt::Checked.
    item->setData(Exclude, int(outlier ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);

    if (shouldSetDefectFlag(well, analyteId))
        setDefectFlag(item);
}

void SingleAnalyteExperimentResultsModel::populateRollupNode(const CPlateData &plate,
                                                             const QList<CWellLocation> &locations,
                                                             const QList<CWellData> &wells, CustomTreeItem *item)
{
    // An empty well list leaves the row as it was last filled.
    if (wells.isEmpty())
        return;
    QSharedPointer<CTest> owner = test();
    // The adapter may be null when there is no test or no processor. It is passed to
    // statisticOfSet as is.
    CurveFittingApi *adapter = owner ? owner->signalProcessor().data() : nullptr;
    const QString curveId = curveIdFor(item->standardName, item->singleAnalyteFit, item->analyteId);
    const int analyteId = item->analyteId;
    // Filled as a well row first (which resets the row), then overwritten.
    populateIndividualWellNode(plate, wells.first(), item);
    // Clears the first well's own result and recovery, which must not stand for the whole set.
    item->setData(Result, FormatRule::MISSING_VALUE, Qt::DisplayRole);
    item->setData(Recovery, FormatRule::MISSING_VALUE, Qt::DisplayRole);
    item->setData(Location, replicateText(locations), Qt::DisplayRole);
    clearFlags(item);
    // Only well rows carry a reason.
    item->setData(ExcludeReason, QString(), Qt::DisplayRole);
    item->setData(ExcludeReason, QVariant(), Qt::EditRole);

    const bool unknown = item->groupData.type() == CGroupData::Unknown;
    const auto statistic = [&](SetStatistic which) {
        return statisticOfSet(adapter, which, wells, curveId, analyteId);
    };
    const ConcentrationEstimate mean = statistic(SetStatistic::Mean);
    // SD and CV are written only when the mean is valid; otherwise they keep the placeholder.
    if (mean.valid) {
        item->setData(Result, mean.value, Qt::DisplayRole);
        item->setData(ResultSd, statistic(SetStatistic::MeanSd).value, Qt::DisplayRole);
        item->setData(ResultCv, statistic(SetStatistic::MeanCv).value, Qt::DisplayRole);
        if (!unknown) {
            const ConcentrationEstimate recovery = statistic(SetStatistic::MeanRecovery);
            if (recovery.valid)
                item->setData(Recovery, recovery.value, Qt::DisplayRole);
        }
    }
    item->setData(Response, shownValue(statistic(SetStatistic::Response)), Qt::DisplayRole);
    item->setData(ResponseCv, shownValue(statistic(SetStatistic::ResponseCv)), Qt::DisplayRole);
    item->setData(ResponseSd, shownValue(statistic(SetStatistic::ResponseSd)), Qt::DisplayRole);
    // When no well of the set is in use, these cells are marked so their display can reflect that.
    // The mark is cleared again at the next fill by resetNode.
    if (!anyWellInUse(wells, analyteId)) {
        QList<int> empty = {Result, ResultSd, ResultCv, Response, ResponseSd, ResponseCv};
        // An unknown has no recovery, whether or not a well is in use.
        if (!unknown)
            empty << Recovery;
        for (int column : empty)
            item->setData(column, true, CUserRoles::NoWellInUseRole);
    }

    // The exclusion state comes from the wells list, but the excluded locations are looked up
    // again on the plate.
    const int state = outlierCheckState(wells, analyteId);
    item->setData(Exclude, state, Qt::CheckStateRole);
    QList<CWellLocation> excluded;
    for (const CWellLocation &location : locations) {
        if (plate.wellAt(location).isOutlier(analyteId))
            excluded << location;
    }
    // For example, three replicate locations with one outlier give n = 2, and the Exclude cell
    // lists that one location.
    item->setData(Count, qint64(locations.size() - excluded.size()), Qt::DisplayRole);
    item->setData(Exclude, replicateText(excluded), Qt::DisplayRole);
    // Reads the member rows' current check states and Message cells, so its result depends on
    // those rows having already been filled.
    setRollupWarningFlag(item);
}

void SingleAnalyteExperimentResultsModel::autoFlagRulesChanged()
{
    // An invalid index starts the walk at the root and covers the whole tree.
    checkAutoFlagRule(QModelIndex());
}

void SingleAnalyteExperimentResultsModel::checkAutoFlagRule(const QModelIndex &parent)
{
    QSharedPointer<CTest> owner = test();
    if (!owner)
        return;
    // Columns in this list are never examined, so their flag marks are never set or cleared here.
    // That leaves 14 of the 21 columns to check.
    static const QList<int> skipped = {Group, WellId, Analyte, Standard, Message, Exclude, ExcludeReason};
    // Asked once per walk, not once per row.
    QList<RuledColumn> columns;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        if (skipped.contains(column))
            continue;
        const QString name = header(column);
        columns.append({column, name, owner->isColumnInFlagRules(name)});
    }
    checkAutoFlagRule(parent, columns);
}

void SingleAnalyteExperimentResultsModel::checkAutoFlagRule(const QModelIndex &parent,
                                                            const QList<RuledColumn> &columns)
{
    QSharedPointer<CTest> owner = test();
    CTreeItem *parentItem = parent.isValid() ? itemForIndex(parent) : root();
    if (!owner || !parentItem)
        return;
    const int rows = parentItem->childCount();
    // The loop runs column by column, and within each column row by row.
    for (const RuledColumn &examined : columns) {
        // Rows just rebuilt carry no marks: only a column a rule names can
        // gain one.
        if (!examined.ruled && isRebuilding())
            continue;
        const int column = examined.column;
        for (int row = 0; row < rows; ++row) {
            CTreeItem *item = parentItem->child(row);
            QVariant icon;
            QVariant tooltip;
            // Only a cell whose display value reads as a number can be flagged. Any other cell
            // gets an invalid icon and tooltip, which clears an earlier mark.
            if (examined.ruled) {
                if (const std::optional<double> value = shownNumber(item->data(column, Qt::DisplayRole))) {
                    const QPair<bool, QString> verdict = owner->checkValueAgainstFlagRules(*value, examined.name);
                    if (verdict.first) {
                        icon = m_flagRuleIcon;
                        tooltip = verdict.second;
                    }
                }
            }
            // writeFlag reports the roles it actually changed, so unchanged cells emit nothing.
            const QList<int> changed = writeFlag(item, column, tooltip, icon);
            // While the tree is rebuilding, no per-cell signals are sent.
            if (!changed.isEmpty() && !isRebuilding()) {
                const QModelIndex cell = index(row, column, parent);
                emit dataChanged(cell, cell, changed);
            }
        }
    }
    // Recurses into each roll-up with the same column list, so the flag rules are asked about each
    // column once per walk.
    for (int row = 0; row < rows; ++row) {
        if (parentItem->child(row)->childCount() > 0)
            checkAutoFlagRule(index(row, 0, parent), columns);
    }
}

QVariant SingleAnalyteExperimentResultsModel::data(const QModelIndex &index, int role) const
{
    if (role != CUserRoles::ChartPointRole)
        return AbstractExperimentResultsTreeModel::data(index, role);
    CustomTreeItem *item = rowItem(index);
    if (!item)
        return QVariant();
    // A cell that does not read as a number, such as an empty response, becomes -1.
    const auto number = [item](int column) {
        bool ok = false;
        const double value = item->data(column, Qt::DisplayRole).toDouble(&ok);
        return ok ? value : -1.0;
    };
    // A standard-curve row plots its expected concentration on x; any other row plots its result.
    // The y value is always the response.
    const double x = number(item->groupData.type() == CGroupData::StandardCurve ? Expected : Result);
    return QPointF(x, number(Response));
}

Qt::ItemFlags SingleAnalyteExperimentResultsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    CustomTreeItem *item = rowItem(index);
    // The header row and unresolved indexes can only be selected, never edited.
    if (!item || item == root())
        return result;
    const bool unknown = item->groupData.type() == CGroupData::Unknown;
    switch (index.column()) {
    case SampleId:
        result |= Qt::ItemIsEditable;
        break;
    case Dilution:
        if (unknown)
            result |= Qt::ItemIsEditable;
        break;
    case Expected:
        if (!unknown)
            result |= Qt::ItemIsEditable;
        break;
    case ExcludeReason:
        // Only well rows can take a reason, and only when outlier marking is allowed. The Exclude
        // box, however, is checkable on roll-up rows too.
        if (item->childCount() == 0 && mayMarkOutliers())
            result |= Qt::ItemIsEditable;
        break;
    case Exclude:
        if (mayMarkOutliers())
            result |= Qt::ItemIsUserCheckable;
        break;
    default:
        break;
    }
    return result;
}

bool SingleAnalyteExperimentResultsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QSharedPointer<CTest> owner = test();
    CustomTreeItem *item = rowItem(index);
    if (!owner || !item)
        return false;
    CPlates *plates = owner->plateList();
    if (role == Qt::CheckStateRole) {
        if (!mayMarkOutliers())
            return false;
        const bool excluded = value.toInt() == Qt::Checked;
        // Setting the state the row already shows does nothing and returns false.
        if (item->data(Exclude, Qt::CheckStateRole).toInt() == value.toInt())
            return false;
        const CPlateData *plate = plates->find(item->plateId);
        if (!plate)
            return false;
        QMap<CWellLocation, bool> marks;
        marks.insert(item->location, excluded);
        // Ticking a top-level roll-up marks its own location and every replicate of it. A well row
        // marks only itself.
        if (item->parentItem() == root()) {
            for (const CWellLocation &member : plate->replicatesForWell(item->location))
                marks.insert(member, excluded);
        }
        // The row is not written here. The command carries the change.
        owner->doCommand(new QSelectOutliersCommand(item->plateId, marks, plates, item->analyteId));
        return true;
    }
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    // Text edits follow the same editability rules that the view sees.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    // The current value is read under the role being set, so a display-role edit is compared with
    // the display value.
    const QVariant current = item->data(index.column(), role);
    switch (index.column()) {
    case Expected:
    case Dilution: {
        const bool dilution = index.column() == Dilution;
        const FormatRule rule = owner->numberFormatter().formatRuleForColumn(header(index.column()), item->analyteId);
        // A value that editedNumber rejects, or a number equal to the current one, issues no
        // command.
        const std::optional<double> number = ResultsEditing::editedNumber(value, dilution, rule);
        if (!number || (current.isValid() && current.toDouble() == *number))
            return false;
        if (dilution)
            owner->doCommand(new QSetDilutionFactorCommand(item->plateId, *number, item->location, plates,
                                                           item->analyteId));
        else
            owner->doCommand(new QSetExpectedConcentrationCommand(item->plateId, *number, item->location, plates,
                                                                  item->analyteId));
        return true;
    }
    case SampleId:
        if (current.toString() == value.toString())
            return false;
        // The comparison uses the text as typed, but the command receives the writableName form of
        // it.
        owner->doCommand(new QSetSampleIdCommand(item->plateId, OutsideText::writableName(value.toString()),
                                                   item->location, plates));
        return true;
    case ExcludeReason:
        if (current.toString() == value.toString())
            return false;
        // Unlike the other edits, the return value here is whatever doCommand reports.
        return owner->doCommand(
            new QSetOutlierReasonCommand(item->plateId, item->location, value.toString(), plates, item->analyteId));
    default:
        return false;
    }
}
