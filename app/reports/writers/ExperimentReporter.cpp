/*
 * Builds the item models that the report writers copy into files for one experiment: the header,
 * curve fits, single- and multi-analyte results, a summary, excluded wells, potency tables and
 * plate-shaped results. Result tables read through two AnalyteFilterProxyModel views over the
 * experiment's results models. The views are made on first use and kept until the reporter ends,
 * and each make call sets their row filters and sort before copying cells into a new
 * QStandardItemModel as WellDataItem cells. Each make call returns a new model that the caller
 * must delete. The experiment must be in the test's list when the reporter is built.
 */
#include "ExperimentReporter.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "CWellData.h"
#include "CurveFittingApi.h"
#include "MeasuredValue.h"
#include "MultiAnalyteCurvePotencyModel.h"
#include "MultiAnalyteExperimentResultsModel.h"
#include "NumberFormatter.h"
#include "ReportFilter.h"
#include "SingleAnalyteCurvePotencyModel.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "StandardCurve.h"
#include "WellDataItem.h"

#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <cmath>

// Shown as the Messages row of the header and returned by getFlagDefinitions. All four definitions
// share one cell, with wide spacing between them.
const QString ExperimentReporter::FLAG_DEFINITIONS = QStringLiteral(
    "ND = Response is below limit of detection (LoD);     "
    "EXT = Using extrapolated values;     "
    "BLOQ = Response is below the lower limit of quantification (LLoQ);     "
    "Defects = Well(s) have defects;");

namespace {

// Columns of the single-analyte results view that a report may split into
// an average and an individual-well column: result, response, recovery.
bool isAveragedColumn(int column)
{
    return column == SingleAnalyteExperimentResultsModel::Result
           || column == SingleAnalyteExperimentResultsModel::Response
           || column == SingleAnalyteExperimentResultsModel::Recovery;
}

// Put before a column's name to title its average column, so Result becomes Avg. Result.
const QString AVERAGE_PREFIX = QStringLiteral("Avg. ");

// Position of name in names, -1 when absent.
int positionOf(const QStringList &names, const QString &name)
{
    return names.indexOf(name);
}

// The well's response for the analyte when it holds a measured one: the
// well was read, the response was set and is a number. A file stores a
// response for every well, 0 for those never read, so the run status
// decides.
bool measuredResponse(const CWellData &well, int analyteId, double *response)
{
    if (well.getRunStatus() == CWellData::NoRunStatus || !well.hasResponse(analyteId))
        return false;
    *response = well.response(analyteId);
    // *response is written before the absence test, so it holds the stored value even when false
    // comes back.
    return !MeasuredValue::isAbsent(*response);
}

} // namespace

// find's result is dereferenced at once, so the experiment must exist here. m_test is usable in
// this list because the FileReporter base, which receives the test, is initialized before the
// members.
ExperimentReporter::ExperimentReporter(int experimentId, QSharedPointer<CTest> test)
    : FileReporter(std::move(test)),
      m_experimentId(experimentId),
      m_experiment(*m_test->experimentList()->find(experimentId))
{
}

// The views go at once, not later: a reporter lives inside one writer call
// on the GUI thread, no signal of theirs is being delivered when it ends,
// and a deferred deletion would keep them (and their hold on the test)
// until some later event-loop turn, or for ever where none runs.
ExperimentReporter::~ExperimentReporter()
{
    delete m_singleAnalyteView;
    delete m_multiAnalyteView;
}

// Made on the first call and kept in a member that this const method may set. The results model is
// parented to the proxy, so deleting the view in the destructor deletes both.
AnalyteFilterProxyModel *ExperimentReporter::singleAnalyteView() const
{
    if (!m_singleAnalyteView) {
        m_singleAnalyteView = new AnalyteFilterProxyModel;
        m_singleAnalyteView->setSourceModel(
            new SingleAnalyteExperimentResultsModel(m_experimentId, m_test, m_singleAnalyteView));
    }
    return m_singleAnalyteView;
}

// Works like singleAnalyteView over the multi-analyte results model. Each view keeps its own
// filters and sort between make calls.
AnalyteFilterProxyModel *ExperimentReporter::multiAnalyteView() const
{
    if (!m_multiAnalyteView) {
        m_multiAnalyteView = new AnalyteFilterProxyModel;
        m_multiAnalyteView->setSourceModel(
            new MultiAnalyteExperimentResultsModel(m_experimentId, m_test, m_multiAnalyteView));
    }
    return m_multiAnalyteView;
}

QString ExperimentReporter::getFlagDefinitions() const
{
    return FLAG_DEFINITIONS;
}

int ExperimentReporter::experimentId() const
{
    return m_experimentId;
}

const CExperimentData &ExperimentReporter::experiment() const
{
    return m_experiment;
}

// Extends the base header with five experiment rows, each a single value cell whose label sits in
// the vertical header. at is taken before appendRow, so with three base rows the labels go to rows
// 3 to 7.
QStandardItemModel *ExperimentReporter::makeHeaderModel() const
{
    QStandardItemModel *model = FileReporter::makeHeaderModel();
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Experiment Name:"), m_experiment.name()},
        {QStringLiteral("Experiment Description:"), m_experiment.description()},
        {QStringLiteral("Experiment Created By:"), m_experiment.createdBy()},
        {QStringLiteral("Experiment Created On:"), m_experiment.createdOn().toString(Qt::TextDate)},
        {QStringLiteral("Messages:"), FLAG_DEFINITIONS},
    };
    for (const auto &row : rows) {
        const int at = model->rowCount();
        model->appendRow(new QStandardItem(row.second));
        model->setVerticalHeaderItem(at, new QStandardItem(row.first));
    }
    return model;
}

QStandardItemModel *ExperimentReporter::makeSingleAnalyteResultsModel(const ReportFilter &filter,
                                                                      bool withAverageColumns,
                                                                      bool withUnits) const
{
    // The view is shared by every call: the analyte and group type are set from this filter, the
    // statistic filter is cleared, and the sort is applied before any row is read.
    AnalyteFilterProxyModel *view = singleAnalyteView();
    const int sortColumn = headerIndexForColumn(filter.sortColumn(), view);

    view->setAnalyteRowFilter(filter.analyteFilter());
    view->setStatisticRowFilter(QString());
    view->setGroupTypeRowFilter(filter.groupTypeFilter());
    view->sort(sortColumn, filter.sortOrder());

    // Matched whole: a substring match would give "Std 1" the wells of
    // "Std 10". Never cleared: an empty name keeps the last standard.
    if (!filter.standardNameFilter().isEmpty()) {
        const QString pattern = QStringLiteral("^") + QRegularExpression::escape(filter.standardNameFilter())
                                + QStringLiteral("$");
        // Each call filters every row again: skipped when nothing changes.
        if (view->filterKeyColumn() != SingleAnalyteExperimentResultsModel::Standard)
            view->setFilterKeyColumn(SingleAnalyteExperimentResultsModel::Standard);
        if (view->filterRegularExpression().pattern() != pattern)
            view->setFilterRegularExpression(QRegularExpression(pattern));
    }

    const QList<QString> columns = filter.columns();
    auto *model = new QStandardItemModel;
    // Each top-level row is a rollup. With replicates on, its child rows follow it at once, so a
    // rollup and its wells stay together in the output.
    const int rollups = view->rowCount();
    for (int row = 0; row < rollups; ++row) {
        model->appendRow(getSingleAnalyteRow(columns, row, withAverageColumns, QModelIndex()));
        if (!filter.getIncludeReplicates())
            continue;
        const QModelIndex parent = view->index(row, 0);
        const int replicates = view->rowCount(parent);
        for (int child = 0; child < replicates; ++child)
            model->appendRow(getSingleAnalyteRow(columns, child, withAverageColumns, parent));
    }

    // Headers line up with getSingleAnalyteRow, where an averaged column becomes two with Avg.
    // first. Columns Well ID and Result give Well ID, Avg. Result and Result: a rollup fills Avg.
    // Result and leaves Result blank, and a replicate does the reverse. Both columns take the
    // view's alignment for the source column.
    QStringList headers;
    QList<QVariant> alignments;
    for (const QString &column : columns) {
        const int source = headerIndexForColumn(column, view);
        const QVariant alignment = view->headerData(source, Qt::Horizontal, Qt::TextAlignmentRole);
        if (withAverageColumns && isAveragedColumn(source)) {
            headers << AVERAGE_PREFIX + column;
            alignments << alignment;
        }
        headers << column;
        alignments << alignment;
    }

    // Units are added only when the filter names a current analyte. The format rule is looked up
    // by the full header text, so Avg. Result is checked under that name, not as Result.
    if (withUnits) {
        const int position = positionOf(m_test->analyteList()->currentNames(), filter.analyteFilter());
        if (position >= 0) {
            const int analyteId = m_test->analyteList()->idAt(position);
            const QString units = m_test->analyteList()->at(position)->units();
            const NumberFormatter formatter = m_test->numberFormatter();
            for (QString &header : headers) {
                if (formatter.formatRuleForColumn(header, analyteId).isUnitized())
                    header += QStringLiteral(" (") + units + QStringLiteral(")");
            }
        }
    }

    // The column count is widened to the header count first, so a table with no rows still carries
    // every header and alignment.
    model->setColumnCount(qMax(model->columnCount(), headers.size()));
    model->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < alignments.size(); ++i)
        model->setHeaderData(i, Qt::Horizontal, alignments.at(i), Qt::TextAlignmentRole);
    return model;
}

QList<QStandardItem *> ExperimentReporter::getSingleAnalyteRow(const QList<QString> &columns, int row,
                                                               bool withAverageColumns,
                                                               const QModelIndex &parent) const
{
    AnalyteFilterProxyModel *view = singleAnalyteView();
    // A valid parent marks a replicate row, and row is then the child's position under that
    // parent.
    const bool replicate = parent.isValid();
    QList<QStandardItem *> items;
    for (const QString &column : columns) {
        const int source = headerIndexForColumn(column, view);
        auto *item = new WellDataItem(view->index(row, source, parent));
        if (replicate)
            item->setIsReplicate(true);
        // The blank cell keeps the column pair the headers expect: a rollup's value goes under the
        // Avg. column and a replicate's under the plain name.
        if (withAverageColumns && isAveragedColumn(source)) {
            if (replicate)
                items << new QStandardItem << item;
            else
                items << item << new QStandardItem;
        } else {
            items << item;
        }
    }
    return items;
}

QStandardItemModel *ExperimentReporter::makeMultiAnalyteResultsModel(const ReportFilter &filter,
                                                                     bool messages) const
{
    auto *model = new QStandardItemModel;
    const QString statistic = filter.statisticFilter();
    // Expected and recovery are not given for unknowns. That combination returns an empty model,
    // with no columns, before the view is touched.
    if (filter.groupTypeFilter() == CGroupData::Unknown
        && (statistic == QLatin1String("Expected") || statistic == QLatin1String("Recovery")))
        return model;

    AnalyteFilterProxyModel *view = multiAnalyteView();
    const int sortColumn = headerIndexForColumn(filter.sortColumn(), view);
    // Column 0 of the multi view holds the statistic each row reports, so only rows of this
    // statistic and group type remain.
    view->setStatisticKeyColumn(0);
    view->setStatisticRowFilter(statistic);
    view->setGroupTypeRowFilter(filter.groupTypeFilter());
    view->sort(sortColumn, filter.sortOrder());

    QList<QString> columns = filter.columns();
    // The Exclude column is dropped from every multi-analyte table.
    columns.removeOne(QStringLiteral("Exclude"));

    // Spread statistics have no value of their own for a single well.
    const QString response = m_test->responseLabel();
    const bool spread = statistic == QLatin1String("Result CV") || statistic == response + QLatin1String(" CV")
                        || statistic == QLatin1String("Result SD")
                        || statistic == response + QLatin1String(" SD");
    // Result SD with replicates requested still gives rollup rows only.
    const bool replicates = filter.getIncludeReplicates() && !spread;

    const int rollups = view->rowCount();
    for (int row = 0; row < rollups; ++row) {
        // Without averages the rollup row is left out but its children are still walked, giving a
        // table of individual wells alone.
        if (filter.getIncludeAverages())
            model->appendRow(getMultiAnalyteRow(columns, row, QModelIndex(), messages));
        if (!replicates)
            continue;
        const QModelIndex parent = view->index(row, 0);
        const int children = view->rowCount(parent);
        for (int child = 0; child < children; ++child)
            model->appendRow(getMultiAnalyteRow(columns, child, parent, messages));
    }

    model->setColumnCount(qMax(model->columnCount(), int(columns.size())));
    model->setHorizontalHeaderLabels(columns);
    return model;
}

QList<QStandardItem *> ExperimentReporter::getMultiAnalyteRow(const QList<QString> &columns, int row,
                                                              const QModelIndex &parent,
                                                              bool messages) const
{
    AnalyteFilterProxyModel *view = multiAnalyteView();
    const QStringList analytes = m_test->analyteList()->currentNames();
    QList<QStandardItem *> items;
    for (const QString &column : columns) {
        const int source = headerIndexForColumn(column, view);
        auto *item = new WellDataItem(view->index(row, source, parent));
        // A file has no check boxes, so a cell with partial check state and no text is written as
        // the word partial.
        if (item->text().isEmpty() && item->data(Qt::CheckStateRole).toInt() == Qt::PartiallyChecked)
            item->setText(QStringLiteral("partial"));
        // In messages mode each column named after a current analyte shows the well's flag text
        // instead of its value. Other columns keep their values.
        if (messages && analytes.contains(column))
            item->setText(item->data(CUserRoles::FlagTextRole).toString());
        items << item;
    }
    return items;
}

QStandardItemModel *ExperimentReporter::makeSummaryModel(const ReportFilter &filter) const
{
    // Works on a copy, leaving the caller's filter unchanged. The summary is Result rollups only,
    // with whatever averages setting the filter carries.
    ReportFilter summary(filter);
    summary.setIncludeReplicates(false);
    summary.setStatisticFilter(QStringLiteral("Result"));
    return makeMultiAnalyteResultsModel(summary, false);
}

// -1 means every analyte and an empty name every curve. Rows go analyte by analyte, each listing
// its curves in orderedStandards order. The sort on column 0 then groups rows by curve name, or by
// fit without the group columns, and QSortFilterProxyModel's stable sort keeps the analyte order
// inside each group.
QSortFilterProxyModel *ExperimentReporter::makeCurveInfoModel(int analyteId, const QString &standardName,
                                                              bool withGroupAndAnalyte) const
{
    QStringList columns;
    if (withGroupAndAnalyte)
        columns << QStringLiteral("Group") << QStringLiteral("Analyte");
    columns << QStringLiteral("Fit") << QStringLiteral("LLoQ") << QStringLiteral("MDD")
            << QStringLiteral("LoD") << QStringLiteral("R Squared") << QStringLiteral("Slope")
            << QStringLiteral("Weighting") << QStringLiteral("Equation");

    auto *table = new QStandardItemModel(0, columns.size());
    const QList<CExperimentCurveItem> curves = m_experiment.orderedStandards();
    const QList<int> analyteIds = m_test->analyteList()->ids();
    for (int id : analyteIds) {
        if (analyteId != -1 && analyteId != id)
            continue;
        for (const CExperimentCurveItem &curve : curves) {
            if (!standardName.isEmpty() && curve.standardName() != standardName)
                continue;
            table->appendRow(getStandardCurveTableRow(curve.standardName(), curve.fit().curveFit(id), id,
                                                      withGroupAndAnalyte));
        }
    }
    table->setHorizontalHeaderLabels(columns);

    // The table is parented to the proxy, so the caller frees both by deleting the proxy.
    auto *proxy = new QSortFilterProxyModel;
    table->setParent(proxy);
    proxy->setSourceModel(table);
    proxy->sort(0, Qt::AscendingOrder);
    return proxy;
}

QList<QStandardItem *> ExperimentReporter::getStandardCurveTableRow(const QString &standardName,
                                                                    CCurveFit::FitOption fit, int analyteId,
                                                                    bool withGroupAndAnalyte) const
{
    // The curve is looked up from the plates by standard name, fit and analyte. An id missing from
    // the analyte list leaves the Analyte cell empty rather than failing.
    const StandardCurve curve = m_test->plateList()->standardCurve(standardName, fit, analyteId);
    const QString notAvailable = QStringLiteral("N/A");
    // Limits of 0 (or below) mean the fit found none.
    const auto limit = [&](double value) { return value > 0 ? QVariant(value) : QVariant(notAvailable); };

    QList<QStandardItem *> row;
    if (withGroupAndAnalyte) {
        QString analyteName;
        if (m_test->analyteList()->ids().contains(analyteId))
            analyteName = m_test->analyteList()->find(analyteId)->name();
        row << new QStandardItem(standardName) << new QStandardItem(analyteName);
    }
    row << new QStandardItem(CCurveFit::curveFitEnumToString(fit))
        << createItemForValue(limit(curve.lloq()), QStringLiteral("LLoQ"), analyteId)
        << createItemForValue(limit(curve.mdd()), QStringLiteral("MDD"), analyteId)
        << createItemForValue(limit(curve.lod()), QStringLiteral("LoD"), analyteId)
        << createItemForValue(curve.rSquared(), QStringLiteral("RSquared"), analyteId)
        << createItemForValue(curve.hasValidSlope() ? QVariant(curve.slope()) : QVariant(notAvailable),
                              QStringLiteral("Slope"), analyteId)
        << new QStandardItem(CCurveFit::weightingForFit(fit)) << new QStandardItem(curve.equation());
    return row;
}

// Adds one row per non-blank well and analyte for which the well is an outlier, so a well excluded
// for two analytes gives two rows.
QSortFilterProxyModel *ExperimentReporter::makeExcludedWellsModel()
{
    const QStringList columns = {QStringLiteral("Analyte"), QStringLiteral("Plate"),
                                 QStringLiteral("Location"), QStringLiteral("Well ID"),
                                 QStringLiteral("Group"), QStringLiteral("Sample ID"),
                                 QStringLiteral("Exclude Reason")};
    auto *table = new QStandardItemModel(0, columns.size());
    const QList<int> analyteIds = m_test->analyteList()->ids();
    const QStringList analyteNames = m_test->analyteList()->currentNames();
    const CPlates *plates = m_test->plateList();
    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        const QList<CWellLocation> locations = plate->locations();
        for (const CWellLocation &location : locations) {
            const CWellData well = plate->wellAt(location);
            const CGroupData group = well.group();
            if (group.type() == CGroupData::Blank)
                continue;
            for (int a = 0; a < analyteIds.size(); ++a) {
                const int id = analyteIds.at(a);
                if (!well.isOutlier(id))
                    continue;
                auto *replicateGroup = new QStandardItem;
                // Set through setData so the replicate group keeps its own value type for the
                // sort.
                replicateGroup->setData(well.replicateGroup(), Qt::DisplayRole);
                // analyteNames.value(a) gives an empty name when the name list is shorter than the
                // id list.
                table->appendRow({new QStandardItem(analyteNames.value(a)), new QStandardItem(plate->name()),
                                  new QStandardItem(location.toString(CWellLocation::WholePlate)),
                                  replicateGroup, new QStandardItem(group.name()),
                                  new QStandardItem(well.sampleID()),
                                  new QStandardItem(well.getOutlierReason(id))});
            }
        }
    }
    table->setHorizontalHeaderLabels(columns);

    // Two stable sorts: by analyte name, and within it by replicate group.
    auto *proxy = new QSortFilterProxyModel;
    table->setParent(proxy);
    proxy->setSourceModel(table);
    // Column 3 (Well ID) is sorted first, then column 0. The later sort decides the main order,
    // and stability keeps the Well ID order among rows of one analyte.
    proxy->sort(3, Qt::AscendingOrder);
    proxy->sort(0, Qt::AscendingOrder);
    return proxy;
}

AnalyteFilterProxyModel *ExperimentReporter::makeSingleAnalyteCurvePotencyModel(const ReportFilter &filter) const
{
    QList<QString> columns = filter.columns();
    const QString analyte = filter.analyteFilter();
    // Without an analyte filter, an Analyte column goes right after Curve, so Curve, Potency
    // becomes Curve, Analyte, Potency. indexOf gives -1 when there is no Curve column, and Analyte
    // then goes first.
    if (analyte.isEmpty()) {
        // A table of every analyte says which analyte each row is.
        const int curve = columns.indexOf(QStringLiteral("Curve"));
        columns.insert(curve + 1, QStringLiteral("Analyte"));
    }

    auto *proxy = new AnalyteFilterProxyModel;
    auto *table = new SingleAnalyteCurvePotencyModel(m_experimentId, m_test, columns, proxy);
    table->setControlCurveIndex(0);
    proxy->setSourceModel(table);
    if (!analyte.isEmpty())
        proxy->setAnalyteRowFilter(analyte);
    // The sort column is resolved against the source table, whose column list may include the
    // inserted Analyte.
    proxy->sort(headerIndexForColumn(filter.sortColumn(), table), filter.sortOrder());
    return proxy;
}

AnalyteFilterProxyModel *ExperimentReporter::makeMultiAnalyteCurvePotencyModel(const ReportFilter &filter) const
{
    auto *proxy = new AnalyteFilterProxyModel;
    auto *table = new MultiAnalyteCurvePotencyModel(m_experimentId, m_test, filter.columns(), proxy);
    table->setControlCurveIndex(0);
    proxy->setSourceModel(table);
    // Rows are filtered by the statistic in column 0, as in the multi-analyte results.
    proxy->setStatisticKeyColumn(0);
    proxy->setStatisticRowFilter(filter.statisticFilter());
    proxy->sort(headerIndexForColumn(filter.sortColumn(), table), filter.sortOrder());
    return proxy;
}

// Lays one statistic of one plate and analyte out in the plate's own shape: each well's value sits
// at its row and column under the given layout.
QStandardItemModel *ExperimentReporter::makePlateFormattedResultsModel(
    const ReportFilter &filter, const CWellLocation::LocationType &layout) const
{
    auto *model = new QStandardItemModel;
    const CPlates *plates = m_test->plateList();
    const CAnalytes *analytes = m_test->analyteList();
    const int platePosition = positionOf(plates->currentNames(), filter.getPlateNameFilter());
    const int analytePosition = positionOf(analytes->currentNames(), filter.analyteFilter());
    // Callers pass names taken from the test; an unknown one gets an empty
    // table rather than another plate's or analyte's numbers.
    if (platePosition < 0 || analytePosition < 0)
        return model;
    const CPlateData *plate = plates->at(platePosition);
    const int analyteId = analytes->idAt(analytePosition);

    // Only the first curve with the filter's standard name is used. With no name or no match,
    // curveId stays empty and is passed on as it is.
    QString curveId;
    const QString standardName = filter.standardNameFilter();
    if (!standardName.isEmpty()) {
        const QList<CExperimentCurveItem> curves = m_experiment.orderedStandards();
        for (const CExperimentCurveItem &curve : curves) {
            if (curve.standardName() != standardName)
                continue;
            curveId = m_test->plateList()
                          ->standardCurve(standardName, curve.fit().curveFit(analyteId), analyteId)
                          .curveId();
            break;
        }
    }

    const QString statistic = filter.statisticFilter();
    const QString response = m_test->responseLabel();
    const QSharedPointer<CurveFittingApi> fitting = m_test->signalProcessor();
    const QList<CWellLocation> locations = plate->locations(layout);
    for (const CWellLocation &location : locations) {
        const CWellData well = plate->wellAt(location);
        // A value the well does not hold leaves its cell empty, never 0: a
        // result or recovery without a valid estimate (shown as "-" on
        // screen), a response never read or absent, the expected
        // concentration and recovery of a well that is no standard or
        // control (none is shown for it anywhere else).
        QVariant value;
        double measured = 0.0;
        const CGroupData::GroupType type = well.group().type();
        const bool hasExpected = type == CGroupData::StandardCurve || type == CGroupData::Control;
        // A statistic other than the response label, Expected, Result or Recovery leaves every
        // cell empty, though each is still tagged with it.
        if (statistic == response) {
            if (measuredResponse(well, analyteId, &measured))
                value = measured;
        } else if (statistic == QLatin1String("Expected")) {
            const double expected = well.expectedConcentration(analyteId);
            if (hasExpected && well.hasExpectedConcentration(analyteId) && !std::isnan(expected))
                value = expected;
        } else if (statistic == QLatin1String("Result")) {
            if (measuredResponse(well, analyteId, &measured)) {
                const ConcentrationEstimate estimate =
                    fitting->estimateConcentration(well, curveId, analyteId, type == CGroupData::Unknown);
                if (estimate.valid)
                    value = estimate.value;
            }
        } else if (statistic == QLatin1String("Recovery")) {
            if (hasExpected && measuredResponse(well, analyteId, &measured)) {
                const ConcentrationEstimate estimate = fitting->recovery(well, curveId, analyteId);
                if (estimate.valid)
                    value = estimate.value;
            }
        }
        auto *item = new QStandardItem;
        if (value.isValid())
            item->setData(value, Qt::DisplayRole);
        // Every cell, empty or not, carries the statistic in StatisticRole.
        item->setData(statistic, CUserRoles::StatisticRole);
        const int column = location.col(layout);
        model->setItem(location.row(layout), column, item);
        // Each column gets a one-space header item, set again for each of its wells, so the header
        // shows blank instead of the model's default column numbers.
        model->setHorizontalHeaderItem(column, new QStandardItem(QStringLiteral(" ")));
    }
    return model;
}
