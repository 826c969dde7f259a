/*
 * Builds the delimited-text report of one experiment in memory as QtCSV::StringData and writes it
 * in one go at the end. writeFile runs the sections in order: header and analytes, then curves,
 * then results chosen by the single- or multi-analyte setting and the experiment type, then
 * signatures when the test's security policy asks for an audit trail. Each section asks the
 * ExperimentReporter made in the constructor for a fresh item model, holds it in a unique_ptr and
 * copies it in with the inherited appendTableRows. Progress is counted with advance, and cancelled
 * is checked between sections.
 */
#include "ExperimentCsvReportWriter.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CTest.h"
#include "ExperimentReporter.h"
#include "ReportFilter.h"
#include "SecurityPolicy.h"

#include "qtcsv/StringData.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

// The experiment type is read once here. When the test has no such experiment, the header's
// default, Quantitative, stays. The reporter is built for the same id and test, so both describe
// one experiment.
ExperimentCsvReportWriter::ExperimentCsvReportWriter(int experimentId, QSharedPointer<CTest> test,
                                                     bool singleAnalyte, const QChar &separator)
    : CTestCsvReportWriter(test, singleAnalyte, separator)
    , m_experimentId(experimentId)
{
    if (const CExperimentData *item = experiment())
        m_experimentType = item->type();
    m_reporter = QSharedPointer<ExperimentReporter>::create(experimentId, test);
}

ExperimentCsvReportWriter::~ExperimentCsvReportWriter() = default;

// Looked up on every call rather than kept, so it returns null once the experiment leaves the
// test's list, and also when there is no test.
CExperimentData *ExperimentCsvReportWriter::experiment() const
{
    return test() ? test()->experimentList()->find(m_experimentId) : nullptr;
}

// For a quantitative experiment the seven steps are: header, curves, the summary table, three
// group sections and the file. Each group section advances even when it turns out empty. A
// relative-potency report advances only for the header, the curves and the file.
bool ExperimentCsvReportWriter::writeFile(QFile &file)
{
    // The header, the curves, the results in up to four sections, the file.
    expectSteps(7);
    QtCSV::StringData data;
    appendHeader(data);
    data.addEmptyRow();
    advance();
    // Cancel stops the report between any two of its steps.
    if (cancelled())
        return false;
    appendCurveInfo(data);
    data.addEmptyRow();
    advance();
    if (cancelled())
        return false;
    // Both branches use the type read in the constructor. Any type other than relative potency or
    // quantitative adds no result tables, though the multi view still adds its excluded wells.
    if (singleAnalyte())
        appendSingleAnalyteResults(data, m_experimentType);
    else
        appendMultiAnalyteResults(data, m_experimentType);
    // Signatures come after every result section, so they end the file. Without a policy object
    // there are none.
    const QSharedPointer<SecurityPolicy> policy = test()->securityPolicy();
    if (policy && policy->auditTrailRequired())
        appendSignatures(data);
    // The last step is counted whether or not writing succeeded. A failure reaches the caller only
    // through the return value.
    const bool written = writeRows(file, data);
    advance();
    return written;
}

// The header model keeps each label in a vertical header item (see makeHeaderModel), so it is
// written with labels down the side; the analytes table is written across. Both models are deleted
// when the function returns.
void ExperimentCsvReportWriter::appendHeader(QtCSV::StringData &data) const
{
    const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
    appendTableRows(data, header.get(), Qt::Vertical, true);
    data.addEmptyRow();
    data.addRow(QStringLiteral("Analytes"));
    data.addEmptyRow();
    const std::unique_ptr<QAbstractItemModel> analytes(m_reporter->makeAnalytesModel(QString()));
    appendTableRows(data, analytes.get(), Qt::Horizontal, true);
}

// -1 and an empty name ask the reporter for every analyte and every curve, and true adds the Group
// and Analyte columns. The result is one table of all curves of all analytes, sorted by curve
// name.
void ExperimentCsvReportWriter::appendCurveInfo(QtCSV::StringData &data) const
{
    data.addRow(QStringLiteral("Curves"));
    data.addEmptyRow();
    const std::unique_ptr<QSortFilterProxyModel> curves(m_reporter->makeCurveInfoModel(-1, QString(), true));
    appendTableRows(data, curves.get(), Qt::Horizontal, true);
}

namespace {

// Every section starts from the writer's chosen columns and sort with the same base filter. The
// filter is returned by value, so each caller sets its group type or statistic on its own copy and
// nothing carries into the next section.
ReportFilter reportFilter(const QList<QString> &columns, const QString &sortColumn, Qt::SortOrder order)
{
    ReportFilter filter(QString(), CGroupData::Blank, QString());
    filter.setColumns(columns);
    filter.setSortColumn(sortColumn);
    filter.setSortOrder(order);
    return filter;
}

} // namespace

// Relative potency gives one potency table under the control curve's name. Quantitative gives the
// summary, then standards, controls and unknowns in that order, checking cancel before each. Any
// other type writes nothing here.
void ExperimentCsvReportWriter::appendSingleAnalyteResults(QtCSV::StringData &data,
                                                           CExperimentData::ExperimentType type) const
{
    if (type == CExperimentData::RelativePotency) {
        const ReportFilter filter = reportFilter(columns(), sortColumn(), sortOrder());
        data.addRow(QStringList{QStringLiteral("Control Curve:"), controlCurveName()});
        data.addEmptyRow();
        const std::unique_ptr<AnalyteFilterProxyModel> potency(m_reporter->makeSingleAnalyteCurvePotencyModel(filter));
        appendTableRows(data, potency.get(), Qt::Horizontal, true);
    } else if (type == CExperimentData::Quantitative) {
        appendSummaryTable(data);
        for (CGroupData::GroupType type : {CGroupData::StandardCurve, CGroupData::Control, CGroupData::Unknown}) {
            if (cancelled())
                return;
            appendSingleAnalyteSection(data, type);
        }
    }
}

// Advances once whether or not the group has rows, keeping writeFile's step count. A group with no
// rows, or no model, leaves no title either: an experiment without controls gets only Standards
// and Unknowns. The reporter is asked for average columns and no units.
void ExperimentCsvReportWriter::appendSingleAnalyteSection(QtCSV::StringData &data,
                                                           CGroupData::GroupType groupType) const
{
    ReportFilter filter = reportFilter(columns(), sortColumn(), sortOrder());
    filter.setGroupTypeFilter(groupType);
    const std::unique_ptr<QStandardItemModel> table(m_reporter->makeSingleAnalyteResultsModel(filter, true, false));
    advance();
    if (!table || table->rowCount() == 0)
        return;
    // Unknowns is the fallback title for every group type other than standard curve and control.
    QString title = QStringLiteral("Unknowns");
    if (groupType == CGroupData::StandardCurve)
        title = QStringLiteral("Standards");
    else if (groupType == CGroupData::Control)
        title = QStringLiteral("Controls");
    data.addRow(title);
    data.addEmptyRow();
    appendTableRows(data, table.get(), Qt::Horizontal, true);
    data.addEmptyRow();
}

void ExperimentCsvReportWriter::appendSummaryTable(QtCSV::StringData &data) const
{
    // The summary shows plate, group, well and sample, then one column per current analyte name.
    // It is sorted by Well ID ascending whatever sort the user chose. makeSummaryModel drops
    // replicates and keeps only the Result statistic.
    const QList<QString> summaryColumns =
        QList<QString>{QStringLiteral("Plate"), QStringLiteral("Group"), QStringLiteral("Well ID"),
                       QStringLiteral("Sample ID")}
        + test()->analyteList()->currentNames();
    const ReportFilter filter = reportFilter(summaryColumns, QStringLiteral("Well ID"), Qt::AscendingOrder);
    data.addRow(QStringLiteral("Summary"));
    const std::unique_ptr<QStandardItemModel> summary(m_reporter->makeSummaryModel(filter));
    appendTableRows(data, summary.get(), Qt::Horizontal, true);
    data.addEmptyRow();
    advance();
}

// Potency writes four tables, one per statistic, each titled by the statistic it filters on.
// Quantitative writes the summary and three group sections. Excluded wells follow in both cases
// unless cancel came first.
void ExperimentCsvReportWriter::appendMultiAnalyteResults(QtCSV::StringData &data,
                                                          CExperimentData::ExperimentType type) const
{
    if (type == CExperimentData::RelativePotency) {
        data.addRow(QStringList{QStringLiteral("Control Curve:"), controlCurveName()});
        data.addEmptyRow();
        appendPotencyMultiSection(data, QStringLiteral("Parallelism"));
        data.addEmptyRow();
        appendPotencyMultiSection(data, QStringLiteral("Relative Potency"));
        data.addEmptyRow();
        appendPotencyMultiSection(data, QStringLiteral("CI Low"));
        data.addEmptyRow();
        appendPotencyMultiSection(data, QStringLiteral("CI High"));
    } else if (type == CExperimentData::Quantitative) {
        appendSummaryTable(data);
        appendQuantitativeMultiSection(data, CGroupData::StandardCurve, QStringLiteral("Standards"));
        appendQuantitativeMultiSection(data, CGroupData::Control, QStringLiteral("Controls"));
        appendQuantitativeMultiSection(data, CGroupData::Unknown, QStringLiteral("Unknowns"));
    }
    if (cancelled())
        return;
    data.addRow(QStringLiteral("Excluded Wells"));
    const std::unique_ptr<QSortFilterProxyModel> excluded(m_reporter->makeExcludedWellsModel());
    appendTableRows(data, excluded.get(), Qt::Horizontal, true);
    data.addEmptyRow();
}

// The same string is both the section title and the row filter, so each title names exactly the
// statistic of the rows below it.
void ExperimentCsvReportWriter::appendPotencyMultiSection(QtCSV::StringData &data, const QString &statistic) const
{
    ReportFilter filter = reportFilter(columns(), sortColumn(), sortOrder());
    filter.setStatisticFilter(statistic);
    data.addRow(statistic);
    const std::unique_ptr<AnalyteFilterProxyModel> potency(m_reporter->makeMultiAnalyteCurvePotencyModel(filter));
    appendTableRows(data, potency.get(), Qt::Horizontal, true);
}

// The plain Result table is built first to learn whether the group has any rows. With none, the
// whole section, title included, is left out. The step is counted before that test, so progress
// stays the same either way.
void ExperimentCsvReportWriter::appendQuantitativeMultiSection(QtCSV::StringData &data,
                                                               CGroupData::GroupType groupType,
                                                               const QString &title) const
{
    if (cancelled())
        return;
    ReportFilter filter = reportFilter(columns(), sortColumn(), sortOrder());
    filter.setGroupTypeFilter(groupType);
    filter.setStatisticFilter(QStringLiteral("Result"));
    std::unique_ptr<QStandardItemModel> main(m_reporter->makeMultiAnalyteResultsModel(filter, false));
    advance();
    if (!main || main->rowCount() == 0)
        return;
    data.addRow(title);
    data.addEmptyRow();

    // Four titles follow the test's response label: with a label of OD they read OD, Avg. OD, OD
    // CV and OD SD.
    const QString response = test()->responseLabel();
    // Expected and recovery exist only for standards and controls. For unknowns the Expected,
    // Recovery and Avg. Recovery steps are skipped, giving 9 tables instead of 12.
    const bool notUnknowns = groupType != CGroupData::Unknown;
    // averages and replicates pick the rollup rows and the individual-well rows. messages swaps
    // analyte cells for flag text. written false skips the step.
    struct SubTable
    {
        QString title;
        QString statistic;
        bool averages;
        bool replicates;
        bool messages;
        bool written;
    };
    // The filter keeps each setting until a step changes it; every step here
    // names all three, so the order of the steps alone decides nothing.
    const QList<SubTable> steps = {
        {QStringLiteral("Expected"), QStringLiteral("Expected"), true, false, false, notUnknowns},
        {QStringLiteral("Result"), QStringLiteral("Result"), true, true, false, true},
        {QStringLiteral("Avg. Result"), QStringLiteral("Result"), true, false, false, true},
        {QStringLiteral("Messages"), QStringLiteral("Result"), false, true, true, true},
        {response, response, false, true, false, true},
        {QStringLiteral("Avg. ") + response, response, true, false, false, true},
        {QStringLiteral("Recovery"), QStringLiteral("Recovery"), false, true, false, notUnknowns},
        {QStringLiteral("Avg. Recovery"), QStringLiteral("Recovery"), true, false, false, notUnknowns},
        {QStringLiteral("Result CV"), QStringLiteral("Result CV"), true, false, false, true},
        {response + QStringLiteral(" CV"), response + QStringLiteral(" CV"), true, false, false, true},
        {QStringLiteral("Result SD"), QStringLiteral("Result SD"), true, false, false, true},
        {response + QStringLiteral(" SD"), response + QStringLiteral(" SD"), true, false, false, true},
    };
    // Cancel is checked before every table, so a cancelled section stops part-way, keeping the
    // tables already added.
    for (const SubTable &step : steps) {
        if (cancelled())
            return;
        if (!step.written)
            continue;
        filter.setStatisticFilter(step.statistic);
        filter.setIncludeAverages(step.averages);
        filter.setIncludeReplicates(step.replicates);
        std::unique_ptr<QStandardItemModel> table;
        // Only the Result step with both row kinds and no messages can take main. Once moved, main
        // is null, so every other step builds its own table.
        if (main && step.statistic == QLatin1String("Result") && step.averages && step.replicates && !step.messages)
            table = std::move(main); // the main table is this step's, already built
        else
            table.reset(m_reporter->makeMultiAnalyteResultsModel(filter, step.messages));
        // Each table gets its title, then its rows, then a blank separator, even when it has no
        // rows.
        data.addRow(step.title);
        appendTableRows(data, table.get(), Qt::Horizontal, true);
        data.addEmptyRow();
    }
}

void ExperimentCsvReportWriter::appendSignatures(QtCSV::StringData &data) const
{
    // An extra blank row sets the signatures apart from the last result section.
    data.addEmptyRow();
    const std::unique_ptr<QStandardItemModel> signatures(m_reporter->makeSignaturesModel());
    appendTableRows(data, signatures.get(), Qt::Horizontal, false);
}

QString ExperimentCsvReportWriter::controlCurveName() const
{
    // The first of orderedStandards serves as the control curve. Both a missing experiment and an
    // experiment without curves give an empty name.
    const CExperimentData *item = experiment();
    if (!item)
        return QString();
    const QList<CExperimentCurveItem> curves = item->orderedStandards();
    return curves.isEmpty() ? QString() : curves.constFirst().standardName();
}
