/*
 * Builds a read-only table that compares each non-control curve of one experiment with its control
 * curve. There is one row per figure name for each compared curve, a "Curve" column, and one
 * column per analyte. Each column's analyte id is fixed at construction. Changes to plates,
 * changes to this experiment's curves and new control indexes all go through repopulateModel. It
 * asks the RebuildScheduler to run rebuild, which clears the table and refills it from
 * CurvePotencyFigures. Analyte renames only retitle headers and never rebuild.
 */
#include "MultiAnalyteCurvePotencyModel.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CurvePotencyFigures.h"
#include "RebuildScheduler.h"
#include "SuitabilityTesting.h"
#include "WellDataItem.h"

namespace {
// The title that marks the column of curve names; rebuild also checks it against the column's
// analyte id.
const QString CURVE = QStringLiteral("Curve");
} // namespace

MultiAnalyteCurvePotencyModel::MultiAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test,
                                                             QObject *parent)
    : MultiAnalyteCurvePotencyModel(experimentId, test, QList<QString>(), parent)
{
}

// With an empty title list, the titles become "Curve" followed by the test's current analyte
// names.
MultiAnalyteCurvePotencyModel::MultiAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test,
                                                             const QList<QString> &titles, QObject *parent)
    : QStandardItemModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
    , m_titles(titles)
    , m_scheduler(new RebuildScheduler([this] { rebuild(); }, this))
{
    CAnalytes *analytes = m_test ? m_test->analyteList() : nullptr;
    if (m_titles.isEmpty()) {
        m_titles << CURVE;
        if (analytes)
            m_titles += analytes->currentNames();
    }
    // Titles map to ids by position. For example {"Curve", "A", "X"}, where only "A" is an
    // analyte, gives {-1, id of A, -1}.
    for (const QString &title : m_titles) {
        int analyteId = -1;
        if (title != CURVE && analytes) {
            // The id is resolved through the name's current position, so renaming the analyte
            // later does not break the link.
            const int position = analytes->indexOf(title);
            if (position >= 0)
                analyteId = analytes->idAt(position);
        }
        m_columnAnalyteIds << analyteId;
    }
    setHorizontalHeaderLabels(m_titles);
    // Without a test the headers still appear, but there are no connections, and every rebuild
    // ends with an empty table.
    if (!m_test)
        return;
    CPlates *plates = m_test->plateList();
    CExperiments *experiments = m_test->experimentList();
    // Any plate data change requests a full rebuild.
    connect(plates, &CTestDataManager::dataChanged, this, [this] { repopulateModel(); });
    connect(experiments, &CExperiments::curveInserted, this,
            [this](int experiment, int curve) { onCurveInserted(experiment, curve); });
    connect(experiments, &CExperiments::curveRemoved, this,
            [this](int experiment, int curve) { onCurveRemoved(experiment, curve); });
    connect(experiments, &CExperiments::curveChanged, this,
            [this](int experiment, int curve) { onCurveChanged(experiment, curve); });
    connect(analytes, &CTestDataManager::nameChanged, this, [this](int analyteId) { onAnalyteRenamed(analyteId); });
}

MultiAnalyteCurvePotencyModel::~MultiAnalyteCurvePotencyModel() = default;

Qt::ItemFlags MultiAnalyteCurvePotencyModel::flags(const QModelIndex &index) const
{
    // Read only. The root (invalid index) takes nothing, as the views expect.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

int MultiAnalyteCurvePotencyModel::experimentId() const
{
    return m_experimentId;
}

int MultiAnalyteCurvePotencyModel::controlCurveIndex() const
{
    return m_controlCurveIndex;
}

void MultiAnalyteCurvePotencyModel::setControlCurveIndex(int index)
{
    // The index is stored unchecked; an out-of-range value leaves the rebuilt table empty.
    m_controlCurveIndex = index;
    repopulateModel();
}

RebuildScheduler *MultiAnalyteCurvePotencyModel::rebuildScheduler() const
{
    return m_scheduler;
}

QList<QString> MultiAnalyteCurvePotencyModel::titles() const
{
    return m_titles;
}

void MultiAnalyteCurvePotencyModel::repopulateModel()
{
    m_scheduler->request();
}

// The curve index is ignored because the whole table is rebuilt for any curve of this experiment.
void MultiAnalyteCurvePotencyModel::onCurveInserted(int experimentId, int)
{
    if (experimentId == m_experimentId)
        repopulateModel();
}

void MultiAnalyteCurvePotencyModel::onCurveRemoved(int experimentId, int)
{
    if (experimentId == m_experimentId)
        repopulateModel();
}

void MultiAnalyteCurvePotencyModel::onCurveChanged(int experimentId, int)
{
    if (experimentId == m_experimentId)
        repopulateModel();
}

void MultiAnalyteCurvePotencyModel::onAnalyteRenamed(int analyteId)
{
    if (!m_test)
        return;
    const CAnalyteData *analyte = m_test->analyteList()->find(analyteId);
    if (!analyte)
        return;
    for (int column = 0; column < m_columnAnalyteIds.size(); ++column) {
        // Only columns resolved to this analyte are retitled, and an unchanged name is skipped so
        // no header signal is sent for it.
        if (m_columnAnalyteIds.at(column) != analyteId || m_titles.at(column) == analyte->name())
            continue;
        m_titles[column] = analyte->name();
        setHeaderData(column, Qt::Horizontal, analyte->name(), Qt::DisplayRole);
    }
}

void MultiAnalyteCurvePotencyModel::rebuild()
{
    // Rows are cleared first, so every early return below leaves an empty table.
    setRowCount(0);
    if (!m_test)
        return;
    const CExperimentData *experiment = m_test->experimentList()->find(m_experimentId);
    if (!experiment)
        return;
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    if (m_controlCurveIndex < 0 || m_controlCurveIndex >= curves.size())
        return;
    const CExperimentCurveItem control = curves.at(m_controlCurveIndex);
    const QList<QString> figures = CurvePotencyFigures::names();
    for (int c = 0; c < curves.size(); ++c) {
        if (c == m_controlCurveIndex)
            continue;
        const CExperimentCurveItem &curve = curves.at(c);
        // There is one row list per figure, and each column appends one cell to every row. For
        // example, 4 figures and 3 columns give 4 rows of 3 cells.
        QList<QList<QStandardItem *>> rows(figures.size());
        for (int column = 0; column < m_titles.size(); ++column) {
            const int analyteId = m_columnAnalyteIds.at(column);
            // A column holds curve names only if its title is "Curve" and it resolved to no
            // analyte.
            const bool curveColumn = m_titles.at(column) == CURVE && analyteId < 0;
            SuitabilityTesting record;
            const bool figuresShown = !curveColumn && analyteId >= 0;
            // The comparison runs once per column and is reused for every figure row of that
            // column.
            if (figuresShown)
                record = CurvePotencyFigures::compare(*m_test, control, curve, analyteId);
            for (int f = 0; f < figures.size(); ++f) {
                auto *cell = new WellDataItem();
                if (curveColumn) {
                    // The curve name is repeated in each figure row of the curve.
                    cell->setText(curve.standardName());
                } else {
                    // Columns whose title named no analyte get empty, right-aligned cells.
                    if (figuresShown)
                        cell->setData(CurvePotencyFigures::display(record, figures.at(f)), Qt::DisplayRole);
                    cell->alignRight();
                }
                // Every cell, including the curve-name cells, is tagged with its figure name.
                cell->setStatistic(figures.at(f));
                rows[f] << cell;
            }
        }
        for (const QList<QStandardItem *> &row : rows)
            appendRow(row);
    }
}
