/*
 * Builds a read-only table comparing each standard curve of one experiment against a chosen
 * control curve, with one row per analyte and non-control curve. Changes to plates or to the
 * experiment's curves go through the rebuild scheduler, which discards the whole table and
 * recomputes every figure. Group and analyte renames instead patch the existing cells in place
 * without recomputing anything. The column titles choose whether a cell gets the curve name, the
 * analyte name or a figure from CurvePotencyFigures.
 */
#include "SingleAnalyteCurvePotencyModel.h"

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
// Column titles are compared against these exact strings to pick a cell's content, so a caller's
// own titles must spell the curve and analyte columns the same way.
const QString CURVE_TITLE = QStringLiteral("Curve");
const QString ANALYTE = QStringLiteral("Analyte");
} // namespace

SingleAnalyteCurvePotencyModel::SingleAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test,
                                                               QObject *parent)
    : SingleAnalyteCurvePotencyModel(experimentId, test, QList<QString>(), parent)
{
}

// Empty titles fall back to defaultTitles, which has no Analyte column. The scheduler's callback
// captures this model, and the scheduler is parented to it.
SingleAnalyteCurvePotencyModel::SingleAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test,
                                                               const QList<QString> &titles, QObject *parent)
    : QStandardItemModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
    , m_titles(titles.isEmpty() ? defaultTitles() : titles)
    , m_scheduler(new RebuildScheduler([this] { rebuild(); }, this))
{
    setHorizontalHeaderLabels(m_titles);
    // Without a test the headers are still set, but no signal is connected and every rebuild
    // leaves the table empty.
    if (!m_test)
        return;
    CPlates *plates = m_test->plateList();
    CExperiments *experiments = m_test->experimentList();
    connect(plates, &CTestDataManager::dataChanged, this, &SingleAnalyteCurvePotencyModel::repopulateModel);
    connect(experiments, &CExperiments::curveInserted, this, &SingleAnalyteCurvePotencyModel::repopulateModel);
    connect(experiments, &CExperiments::curveRemoved, this, &SingleAnalyteCurvePotencyModel::repopulateModel);
    connect(experiments, &CExperiments::curveChanged, this, &SingleAnalyteCurvePotencyModel::repopulateModel);
    connect(plates, &CPlates::groupRenamed, this, &SingleAnalyteCurvePotencyModel::onGroupRenamed);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, this,
            &SingleAnalyteCurvePotencyModel::onAnalyteRenamed);
}

SingleAnalyteCurvePotencyModel::~SingleAnalyteCurvePotencyModel() = default;

QList<QString> SingleAnalyteCurvePotencyModel::defaultTitles()
{
    return {CURVE_TITLE, QStringLiteral("Parallelism"), QStringLiteral("Relative Potency"), QStringLiteral("CI Low"),
            QStringLiteral("CI High")};
}

Qt::ItemFlags SingleAnalyteCurvePotencyModel::flags(const QModelIndex &index) const
{
    // Read only. The root (invalid index) takes nothing, as the views expect.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

int SingleAnalyteCurvePotencyModel::experimentId() const
{
    return m_experimentId;
}

int SingleAnalyteCurvePotencyModel::controlCurveIndex() const
{
    return m_controlCurveIndex;
}

void SingleAnalyteCurvePotencyModel::setControlCurveIndex(int index)
{
    m_controlCurveIndex = index;
    // Goes through the scheduler like any other change, so the refill need not happen within this
    // call.
    repopulateModel();
}

RebuildScheduler *SingleAnalyteCurvePotencyModel::rebuildScheduler() const
{
    return m_scheduler;
}

void SingleAnalyteCurvePotencyModel::repopulateModel()
{
    m_scheduler->request();
}

void SingleAnalyteCurvePotencyModel::rebuild()
{
    // Every rebuild starts from an empty table, so each early return below leaves no stale rows;
    // the initial control index of -1 gives an empty table.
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
    CAnalytes *analytes = m_test->analyteList();
    for (int analyteId : analytes->ids()) {
        const CAnalyteData *analyte = analytes->find(analyteId);
        const QString name = analyte ? analyte->name() : QString();
        // Rows are grouped by analyte and then by curve order: with 3 curves and control 1, each
        // analyte gets rows for curves 0 and 2.
        for (int c = 0; c < curves.size(); ++c) {
            if (c == m_controlCurveIndex)
                continue;
            const CExperimentCurveItem &curve = curves.at(c);
            // Computed once per row and shared by every figure column of that row.
            const SuitabilityTesting record = CurvePotencyFigures::compare(*m_test, control, curve, analyteId);
            QList<QStandardItem *> row;
            for (const QString &title : m_titles) {
                auto *cell = new WellDataItem();
                if (title == CURVE_TITLE) {
                    cell->setText(curve.standardName());
                } else if (title == ANALYTE) {
                    cell->setText(name);
                } else if (CurvePotencyFigures::isFigure(title)) {
                    cell->setData(CurvePotencyFigures::display(record, title), Qt::DisplayRole);
                    cell->setStatistic(title);
                    cell->alignRight();
                } else {
                    // A title this table does not know keeps its column, empty.
                    row << cell;
                    continue;
                }
                // Curve, analyte and figure cells all carry the analyte id and name;
                // onAnalyteRenamed finds its cells by this id.
                cell->setAnalyteId(analyteId);
                cell->setAnalyteName(name);
                row << cell;
            }
            appendRow(row);
        }
    }
}

// Only column 0 is checked, which holds the curve's standard name when the first title is the
// curve title; the plate id is ignored, so a matching name is renamed whatever plate the group
// lies on.
void SingleAnalyteCurvePotencyModel::onGroupRenamed(int, QString oldName, QString newName)
{
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem *cell = item(row, 0);
        if (cell && cell->text() == oldName)
            cell->setText(newName);
    }
}

// An id the analyte list does not know leaves the table unchanged; otherwise each cell tagged with
// that id takes the new name.
void SingleAnalyteCurvePotencyModel::onAnalyteRenamed(int analyteId)
{
    if (!m_test)
        return;
    const CAnalyteData *analyte = m_test->analyteList()->find(analyteId);
    if (!analyte)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            auto *cell = dynamic_cast<WellDataItem *>(item(row, column));
            if (cell && cell->analyteId() == analyteId)
                cell->setAnalyteName(analyte->name());
        }
    }
}
