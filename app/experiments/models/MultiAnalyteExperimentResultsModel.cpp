/*
 * Builds the multi-analyte results tree for one experiment. For each standard curve, plate and
 * replicate set of that curve's sample groups, there is one rollup row per statistic, with a child
 * row for each set member. Columns are six leading well columns, one per analyte, then "Exclude".
 * The root node holds the headers, and a rename rebuilds it only inside the next rebuild's
 * prepareRebuild. The base class fills rows through populateIndividualWellNode and
 * populateRollupNode. checkAutoFlagRule marks cells that the test's flag rules catch, and edits
 * become undo commands.
 */
#include "MultiAnalyteExperimentResultsModel.h"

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
#include "OutlierCellEdits.h"
#include "QSelectOutliersCommand.h"
#include "QSetSampleIdCommand.h"

#include <QIcon>

#include <cmath>

namespace {

// The values are the column numbers of the six leading headers; Standard, at 5, is the last of
// them.
enum LeadingColumn { Plate = 0, Group, Location, WellId, SampleId, Standard };

const QString EXPECTED = QStringLiteral("Expected");
const QString RESULT = QStringLiteral("Result");
const QString RECOVERY = QStringLiteral("Recovery");
const QString RESULT_CV = QStringLiteral("Result CV");
const QString RESULT_SD = QStringLiteral("Result SD");

// NaN and infinities become an empty string, so the cell shows blank rather than a non-number.
QVariant numberOrEmpty(double value)
{
    return std::isfinite(value) ? QVariant(value) : QVariant(QString());
}

} // namespace

MultiAnalyteExperimentResultsModel::MultiAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test,
                                                                       QObject *parent)
    : AbstractExperimentResultsTreeModel(experimentId, test, parent)
    , m_leadingHeaders({tr("Plate"), tr("Group"), tr("Location"), tr("Well ID"), tr("Sample ID"), tr("Standard")})
    , m_trailingHeaders({tr("Exclude")})
    , m_flagIcon(QVariant::fromValue(QIcon(FlagDataRule::FLAG_ICON_PATH)))
{
    createRootNode();
    updateCachedData();
}

MultiAnalyteExperimentResultsModel::~MultiAnalyteExperimentResultsModel() = default;

QStringList MultiAnalyteExperimentResultsModel::statistics() const
{
    QSharedPointer<CTest> owner = test();
    const QString response = owner ? owner->responseLabel() : QStringLiteral("Response");
    // The order sets the order of rollup rows within each set. For example, a response label
    // "Signal" gives "Signal", "Signal CV" and "Signal SD" in places four to six.
    return {EXPECTED, RESULT, RECOVERY, response, response + QStringLiteral(" CV"), response + QStringLiteral(" SD"),
            RESULT_CV, RESULT_SD};
}

QList<int> MultiAnalyteExperimentResultsModel::columnAnalyteIds() const
{
    return m_columnAnalyteIds;
}

int MultiAnalyteExperimentResultsModel::excludeColumn() const
{
    // For example, three analytes put "Exclude" at LEADING_COLUMNS + 3, right after the last
    // analyte column.
    return LEADING_COLUMNS + m_columnAnalyteIds.size();
}

QString MultiAnalyteExperimentResultsModel::header(int column) const
{
    return root() ? root()->data(column, Qt::DisplayRole).toString() : QString();
}

void MultiAnalyteExperimentResultsModel::createRootNode()
{
    QSharedPointer<CTest> owner = test();
    // The analyte ids captured here fix the analyte columns until the root is built again.
    m_columnAnalyteIds = owner ? owner->analyteList()->ids() : QList<int>();
    auto *node = new CTreeItem(nullptr);
    int column = 0;
    for (const QVariant &header : m_leadingHeaders)
        node->setData(column++, header, Qt::DisplayRole);
    // Headers are written in order: leading headers, analyte names, trailing headers;
    // excludeColumn depends on this layout.
    for (int analyteId : m_columnAnalyteIds)
        node->setData(column++, analyteName(analyteId), Qt::DisplayRole);
    for (const QVariant &header : m_trailingHeaders)
        node->setData(column++, header, Qt::DisplayRole);
    replaceRoot(node);
    setAlignment(node);
    m_headersStale = false;
}

void MultiAnalyteExperimentResultsModel::setAlignment(CTreeItem *item)
{
    // Only analyte columns are right-aligned; the leading and "Exclude" columns keep the default.
    for (int column = LEADING_COLUMNS; column < excludeColumn(); ++column)
        item->setData(column, int(Qt::AlignRight), Qt::TextAlignmentRole);
}

void MultiAnalyteExperimentResultsModel::analyteRenamed()
{
    // Only marks the headers stale; new headers come with the next rebuild.
    m_headersStale = true;
}

void MultiAnalyteExperimentResultsModel::prepareRebuild()
{
    // New headers go in inside the rebuild's reset, never in a reset of their own.
    if (m_headersStale)
        createRootNode();
}

int MultiAnalyteExperimentResultsModel::outlierCheckState(const CWellData &well) const
{
    // Counted over the test's analytes: a well without raw signal values
    // (any source but the instrument's raw data) is excluded all the same.
    QSharedPointer<CTest> owner = test();
    return OutlierCellEdits::excludedForAllState(well, owner ? owner->analyteList()->ids() : QList<int>());
}

int MultiAnalyteExperimentResultsModel::outlierCheckState(const QList<CWellData> &wells) const
{
    // An empty list gives partially checked. Otherwise it is unchecked only if every well is
    // unchecked, checked only if every well is checked, and partial for a mix such as {Checked,
    // Unchecked}.
    if (wells.isEmpty())
        return Qt::PartiallyChecked;
    bool allUnchecked = true;
    bool allChecked = true;
    for (const CWellData &well : wells) {
        const int state = outlierCheckState(well);
        allUnchecked = allUnchecked && state == Qt::Unchecked;
        allChecked = allChecked && state == Qt::Checked;
    }
    if (allUnchecked)
        return Qt::Unchecked;
    return allChecked ? Qt::Checked : Qt::PartiallyChecked;
}

void MultiAnalyteExperimentResultsModel::createTreeStructure()
{
    CTreeItem *top = root();
    // Old rows are removed first, so a missing experiment or test leaves an empty tree.
    top->removeAllChildren();
    const CExperimentData *experimentData = experiment();
    QSharedPointer<CTest> owner = test();
    if (!experimentData || !owner)
        return;
    CPlates *plates = owner->plateList();
    const QStringList rowStatistics = statistics();
    const QList<CExperimentCurveItem> curves = experimentData->orderedStandards();
    for (int c = 0; c < curves.size(); ++c) {
        const CExperimentCurveItem &curve = curves.at(c);
        // The sample groups of curve c decide which replicate sets appear under that curve on each
        // plate.
        const QList<QString> sampleGroups = experimentData->sampleGroups(c);
        const QColor color = experimentData->colorForStandardCurve(c);
        for (int i = 0; i < plates->size(); ++i) {
            const int plateId = plates->idAt(i);
            for (const ReplicateSet &set : replicateSets(*plates->at(i), sampleGroups)) {
                // The lambda captures the curve, plate id and colour by reference; each row gets
                // the same curve data and differs only in location, group, statistic and parent.
                const auto makeRow = [&](const CWellLocation &at, const CGroupData &group, const QString &statistic,
                                         CTreeItem *parent) {
                    CustomTreeItem *row = newRow(parent);
                    row->plateId = plateId;
                    row->location = at;
                    row->standardName = curve.standardName();
                    row->multiAnalyteFit = curve.fit();
                    row->groupData = group;
                    row->curveColor = color;
                    row->statistic = statistic;
                    return row;
                };
                // For example, a set with three members gives eight rollups, one per statistic,
                // each with three child rows.
                for (const QString &statistic : rowStatistics) {
                    CustomTreeItem *rollup = makeRow(set.location, set.group, statistic, top);
                    for (const auto &[member, group] : set.members)
                        rollup->appendChild(makeRow(member, group, statistic, rollup));
                    top->appendChild(rollup);
                }
            }
        }
    }
}

bool MultiAnalyteExperimentResultsModel::rowConstant(const CustomTreeItem *row, int column, int role,
                                                     QVariant &value) const
{
    switch (role) {
    case CUserRoles::StatisticRole:
        // The row's statistic keys the plate and analyte columns.
        if (column == Plate || (column >= LEADING_COLUMNS && column < excludeColumn()))
            value = row->statistic;
        else if (column == SampleId)
            value = QStringLiteral("Sample ID");
        else
            value = QVariant();
        return true;
    case CUserRoles::GroupDataRole:
        // Group data is only given on the Plate column; other columns fall through to the caller.
        if (column != Plate)
            return false;
        value = QVariant::fromValue(row->groupData);
        return true;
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

QVariant MultiAnalyteExperimentResultsModel::rowFont(const CustomTreeItem *row, int column) const
{
    const int exclude = excludeColumn();
    // Columns past "Exclude" get no font.
    if (column < 0 || column > exclude)
        return QVariant();
    // Struck out when the row's wells are excluded for every analyte; the
    // exclusion column never is.
    const bool rollup = row->childCount() > 0;
    const bool excluded = row->data(exclude, Qt::CheckStateRole).toInt() == Qt::Checked;
    // A child is any row not directly under the root; only childless children get the child font.
    const bool child = row->parentItem() != root();
    return font(rollup, !rollup && child, excluded && column != exclude);
}

void MultiAnalyteExperimentResultsModel::populateIndividualWellNode(const CPlateData &plate, const CWellData &well,
                                                                    CustomTreeItem *item)
{
    QSharedPointer<CTest> owner = test();
    CurveFittingApi *adapter = owner ? owner->signalProcessor().data() : nullptr;
    const int exclude = excludeColumn();
    // Display text is cleared across every column up to and including "Exclude", so a reused row
    // keeps no stale values.
    item->fillData(Qt::DisplayRole, exclude + 1, QString());
    item->clearData(Qt::EditRole);
    // A reused or refilled row may have been a set without a well in use.
    item->clearData(CUserRoles::NoWellInUseRole);
    const QString &statistic = item->statistic;
    item->setData(Plate, plate.name(), Qt::DisplayRole);
    item->setData(Group, well.group().name(), Qt::DisplayRole);
    item->setData(Location, locationText(item->location), Qt::DisplayRole);
    item->setData(WellId, well.replicateGroup(), Qt::DisplayRole);
    item->setData(SampleId, well.sampleID(), Qt::DisplayRole);
    item->setData(SampleId, well.sampleID(), Qt::EditRole);
    item->setData(Standard, item->standardName, Qt::DisplayRole);

    // Expected and Recovery use the row's group type, while the estimate below uses the well's own
    // group type.
    const bool unknownRow = item->groupData.type() == CGroupData::Unknown;
    const QString response = owner ? owner->responseLabel() : QString();
    for (int position = 0; position < m_columnAnalyteIds.size(); ++position) {
        const int column = LEADING_COLUMNS + position;
        const int analyteId = m_columnAnalyteIds.at(position);
        // The curve id is built from the row's standard name and the fit that standard uses for
        // this analyte.
        const QString curveId = curveIdFor(item->standardName, item->multiAnalyteFit.curveFit(analyteId), analyteId);
        if (statistic == EXPECTED) {
            // Unknowns show no expected concentration and no analyte id.
            if (!unknownRow) {
                const double expected = well.expectedConcentration(analyteId);
                item->setData(column, expected, Qt::DisplayRole);
                item->setData(column, expected, Qt::EditRole);
                item->setData(column, analyteId, CUserRoles::AnalyteIdRole);
            }
        } else if (statistic == RESULT) {
            const ConcentrationEstimate result = estimate(item->plateId, item->location, well, curveId, analyteId,
                                                          well.group().type() == CGroupData::Unknown);
            // Only a valid estimate gets an analyte id role; an invalid one shows the
            // missing-value marker.
            if (result.valid) {
                item->setData(column, result.value, Qt::DisplayRole);
                item->setData(column, analyteId, CUserRoles::AnalyteIdRole);
            } else {
                item->setData(column, FormatRule::MISSING_VALUE, Qt::DisplayRole);
            }
            QVariant icon;
            QVariant tooltip;
            QVariant text;
            getWarningDecorations(result.fittedConcFlags, result.backCalcFlags, item->groupData.type(), icon, tooltip,
                                  text);
            item->setData(column, icon, Qt::DecorationRole);
            item->setData(column, tooltip, Qt::ToolTipRole);
            // A missing flag text is stored as an empty string rather than an invalid value.
            item->setData(column, text.isValid() ? text : QVariant(QString()), CUserRoles::FlagTextRole);
        } else if (statistic == RECOVERY) {
            if (unknownRow) {
                item->setData(column, FormatRule::MISSING_VALUE, Qt::DisplayRole);
            } else if (adapter) {
                const ConcentrationEstimate recovery = adapter->recovery(well, curveId, analyteId);
                if (recovery.valid)
                    item->setData(column, recovery.value, Qt::DisplayRole);
            }
        } else if (statistic == response) {
            item->setData(column, numberOrEmpty(well.response(analyteId)), Qt::DisplayRole);
        }
    }
    item->setData(exclude, outlierCheckState(well), Qt::CheckStateRole);
}

void MultiAnalyteExperimentResultsModel::populateRollupNode(const CPlateData &plate,
                                                            const QList<CWellLocation> &locations,
                                                            const QList<CWellData> &wells, CustomTreeItem *item)
{
    // An empty set leaves the row exactly as it was.
    if (wells.isEmpty())
        return;
    QSharedPointer<CTest> owner = test();
    CurveFittingApi *adapter = owner ? owner->signalProcessor().data() : nullptr;
    // The row starts from the first well's values. The location and the statistics-based analyte
    // cells are then replaced for the whole set.
    populateIndividualWellNode(plate, wells.first(), item);
    item->setData(Location, replicateText(locations), Qt::DisplayRole);

    const QString &statistic = item->statistic;
    const QString response = owner ? owner->responseLabel() : QString();
    const bool unknownRow = item->groupData.type() == CGroupData::Unknown;
    // Without a signal processor the loop does not run, and the analyte cells keep the first
    // well's values.
    for (int position = 0; adapter && position < m_columnAnalyteIds.size(); ++position) {
        const int column = LEADING_COLUMNS + position;
        const int analyteId = m_columnAnalyteIds.at(position);
        const QString curveId = curveIdFor(item->standardName, item->multiAnalyteFit.curveFit(analyteId), analyteId);
        const auto shown = [&](SetStatistic which) {
            return shownValue(statisticOfSet(adapter, which, wells, curveId, analyteId));
        };
        if (statistic == RESULT) {
            const ConcentrationEstimate mean = statisticOfSet(adapter, SetStatistic::Mean, wells, curveId, analyteId);
            item->setData(column, shownValue(mean), Qt::DisplayRole);
            item->setData(column, mean.valid ? QVariant(analyteId) : QVariant(), CUserRoles::AnalyteIdRole);
            QVariant icon;
            QVariant tooltip;
            // The icon depends on the children's decorations as they stand, so children must be
            // filled before their rollup for it to reflect them. Excluded children do not count.
            for (int c = 0; c < item->childCount(); ++c) {
                CTreeItem *child = item->child(c);
                if (child->data(excludeColumn(), Qt::CheckStateRole).toInt() != Qt::Checked &&
                    child->data(column, Qt::DecorationRole).isValid()) {
                    icon = QVariant::fromValue(m_warningIcon);
                    tooltip = tr("One or more replicates are flagged");
                }
            }
            item->setData(column, icon, Qt::DecorationRole);
            item->setData(column, tooltip, Qt::ToolTipRole);
        } else if (statistic == RECOVERY) {
            item->setData(column, unknownRow ? QVariant(FormatRule::MISSING_VALUE) : shown(SetStatistic::MeanRecovery),
                          Qt::DisplayRole);
        } else if (statistic == response) {
            item->setData(column, shown(SetStatistic::Response), Qt::DisplayRole);
        } else if (statistic == RESULT_CV) {
            item->setData(column, shown(SetStatistic::MeanCv), Qt::DisplayRole);
        } else if (statistic == response + QStringLiteral(" CV")) {
            item->setData(column, shown(SetStatistic::ResponseCv), Qt::DisplayRole);
        } else if (statistic == RESULT_SD) {
            item->setData(column, shown(SetStatistic::MeanSd), Qt::DisplayRole);
        } else if (statistic == response + QStringLiteral(" SD")) {
            item->setData(column, shown(SetStatistic::ResponseSd), Qt::DisplayRole);
        } else {
            // Expected and any other statistic keep the first well's values and get no
            // no-well-in-use mark.
            continue;
        }
        // An unknown has no recovery, whether or not a well is in use.
        if (!anyWellInUse(wells, analyteId) && !(unknownRow && statistic == RECOVERY))
            item->setData(column, true, CUserRoles::NoWellInUseRole);
    }

    const int exclude = excludeColumn();
    QList<CWellLocation> excluded;
    // Locations and wells are paired by index, up to the shorter list; those fully excluded are
    // listed in the "Exclude" text.
    for (int i = 0; i < locations.size() && i < wells.size(); ++i) {
        if (outlierCheckState(wells.at(i)) == Qt::Checked)
            excluded << locations.at(i);
    }
    item->setData(exclude, replicateText(excluded), Qt::DisplayRole);
    const int state = outlierCheckState(wells);
    item->setData(exclude, state, Qt::CheckStateRole);
}

void MultiAnalyteExperimentResultsModel::autoFlagRulesChanged()
{
    // Starts at the root with a fresh cache of which statistics the rules name.
    checkAutoFlagRule(QModelIndex());
}

void MultiAnalyteExperimentResultsModel::checkAutoFlagRule(const QModelIndex &parent, QHash<QString, bool> *ruled)
{
    QSharedPointer<CTest> owner = test();
    CTreeItem *parentItem = parent.isValid() ? itemForIndex(parent) : root();
    if (!owner || !parentItem)
        return;
    const int rows = parentItem->childCount();
    const int columns = excludeColumn() + 1;
    QHash<QString, bool> ownRuled;
    // One cache is shared down the recursion, so isColumnInFlagRules runs once per statistic name
    // in a pass.
    QHash<QString, bool> &ruledStatistics = ruled ? *ruled : ownRuled;
    for (int row = 0; row < rows; ++row) {
        auto *item = static_cast<CustomTreeItem *>(parentItem->child(row));
        auto ruledAt = ruledStatistics.constFind(item->statistic);
        if (ruledAt == ruledStatistics.constEnd())
            ruledAt = ruledStatistics.insert(item->statistic, owner->isColumnInFlagRules(item->statistic));
        const bool statisticRuled = *ruledAt;
        // "Result" cells carry the estimate's warnings instead; rows just
        // rebuilt carry no marks, so only a statistic a rule names can gain
        // one.
        if (item->statistic != RESULT && (statisticRuled || !isRebuilding())) {
            // The range runs through excludeColumn inclusive. Outside a rebuild, statistics no
            // rule names are still visited, and writing an empty icon and tooltip removes old
            // flags.
            for (int column = LEADING_COLUMNS; column < columns; ++column) {
                QVariant icon;
                QVariant tooltip;
                if (statisticRuled) {
                    // Only values that shownNumber reads as a number are checked against the
                    // rules.
                    if (const std::optional<double> value = shownNumber(item->data(column, Qt::DisplayRole))) {
                        const QPair<bool, QString> verdict =
                            owner->checkValueAgainstFlagRules(*value, item->statistic);
                        if (verdict.first) {
                            icon = m_flagIcon;
                            tooltip = verdict.second;
                        }
                    }
                }
                // Change signals go out only outside a rebuild, and only for the roles writeFlag
                // reports as changed.
                const QList<int> changed = writeFlag(item, column, tooltip, icon);
                if (!changed.isEmpty() && !isRebuilding()) {
                    const QModelIndex cell = index(row, column, parent);
                    emit dataChanged(cell, cell, changed);
                }
            }
        }
        if (item->childCount() > 0)
            checkAutoFlagRule(index(row, 0, parent), &ruledStatistics);
    }
}

Qt::ItemFlags MultiAnalyteExperimentResultsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = AbstractExperimentResultsTreeModel::flags(index);
    if (!index.isValid())
        return result;
    // The check box needs the column to be at excludeColumn, its header to read "Exclude", and
    // permission to mark outliers. Sample ID stays editable without that permission.
    if (index.column() == excludeColumn() && header(index.column()) == QLatin1String("Exclude") && mayMarkOutliers())
        result |= Qt::ItemIsUserCheckable;
    else if (index.column() == SampleId)
        result |= Qt::ItemIsEditable;
    return result;
}

bool MultiAnalyteExperimentResultsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QSharedPointer<CTest> owner = test();
    CustomTreeItem *item = rowItem(index);
    if (!owner || !item)
        return false;
    CPlates *plates = owner->plateList();
    if (role == Qt::EditRole && index.column() == SampleId) {
        // A value is compared both as a variant and as text, so 12 and "12" count as unchanged and
        // make no command.
        if (data(index, role) == value || data(index, role).toString() == value.toString())
            return false;
        // The text goes through writableName before the command stores it.
        owner->doCommand(new QSetSampleIdCommand(item->plateId, OutsideText::writableName(value.toString()),
                                                   item->location, plates));
        return true;
    }
    if (role == Qt::CheckStateRole && index.column() == excludeColumn()) {
        if (!mayMarkOutliers() || data(index, role).toInt() == value.toInt())
            return false;
        const bool excluded = value.toInt() == Qt::Checked;
        QMap<CWellLocation, bool> marks;
        marks.insert(item->location, excluded);
        // A rollup row marks its well and every replicate of it, with the map dropping duplicate
        // locations. A child row marks only its own well.
        if (item->parentItem() == root()) {
            if (const CPlateData *plate = plates->find(item->plateId)) {
                for (const CWellLocation &member : plate->replicatesForWell(item->location))
                    marks.insert(member, excluded);
            }
        }
        owner->doCommand(new QSelectOutliersCommand(item->plateId, marks, plates, -1));
        return true;
    }
    return false;
}
