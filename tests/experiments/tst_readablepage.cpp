// What the analysis page shows must be readable as a number: no value cell
// of a results tree elided at its end, and the per-analyte charts of the
// multi-analyte view side by side in halves, whichever view was built first
// and however the page got its curve.

#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "ExperimentScene.h"
#include "MultiAnalyteCurveWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QCurveDroppableWidget.h"
#include "QStandardCurveTableWidget.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayoutItem>
#include <QMimeData>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using ExperimentScene::settle;

namespace {

// The cells in sight of a tree (expanded rows included) whose text does not
// fit its column: the text's advance in the cell's font, the style's text
// margins and any decoration against the section's width.
QStringList clippedCells(QTreeView *tree, int firstColumn, int lastColumn)
{
    QStringList clipped;
    QAbstractItemModel *model = tree->model();
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const QRect sight = tree->viewport()->rect();
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex first = model->index(row, 0, parent);
            const QRect rowRect = tree->visualRect(first);
            for (int column = firstColumn; column <= lastColumn && rowRect.intersects(sight); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QString text = index.data().toString();
                if (text.isEmpty() || tree->header()->isSectionHidden(column))
                    continue;
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : tree->font());
                int needed = metrics.horizontalAdvance(text) + 2 * margin;
                if (!index.data(Qt::DecorationRole).isNull())
                    needed += tree->iconSize().isValid() ? tree->iconSize().width()
                                                         : tree->style()->pixelMetric(QStyle::PM_SmallIconSize) + margin;
                const int width = tree->header()->sectionSize(column);
                if (needed > width)
                    clipped << QStringLiteral("%1 in %2 (%3 > %4)")
                                   .arg(text, model->headerData(column, Qt::Horizontal).toString())
                                   .arg(needed)
                                   .arg(width);
            }
            if (tree->isExpanded(first))
                walk(first);
        }
    };
    walk(QModelIndex());
    return clipped;
}

// The same for every stretch of the tree, scrolled through from the top a
// viewport at a time as the user does.
QStringList clippedCellsScrolling(QTreeView *tree, int firstColumn, int lastColumn)
{
    QStringList clipped;
    QScrollBar *bar = tree->verticalScrollBar();
    bar->setValue(bar->minimum());
    for (;;) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        clipped += clippedCells(tree, firstColumn, lastColumn);
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + std::max(1, bar->pageStep()));
    }
    bar->setValue(bar->minimum());
    return clipped;
}

// The share of the grid's width that each of its two columns of charts
// takes, the narrower first; empty when the grid holds no chart.
QList<double> gridColumnShares(const MultiAnalyteCurveWidget *grid)
{
    auto *layout = grid->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    if (!layout || !layout->parentWidget() || layout->count() == 0)
        return {};
    const double width = layout->parentWidget()->width();
    QList<double> shares;
    for (int column = 0; column < 2; ++column) {
        double widest = 0;
        for (int row = 0; row < layout->rowCount(); ++row) {
            if (QLayoutItem *item = layout->itemAtPosition(row, column); item && item->widget())
                widest = std::max(widest, double(item->widget()->width()));
        }
        shares << widest / width;
    }
    std::sort(shares.begin(), shares.end());
    return shares;
}

QWidget *shownIn(const AnalyzeExperimentWidget *page, const char *stackName)
{
    return page->findChild<QStackedWidget *>(QLatin1String(stackName))->currentWidget();
}

// A plate group dropped on one of the page's drop areas, as the plate list's
// drag delivers it.
bool drop(QWidget *target, const QByteArray &group)
{
    const std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag(group));
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// The scene of ExperimentScene with every well read, short analyte names
// ("IL6", "IL7": narrow titles) and responses of a bright assay, six digits;
// the experiment "New" gets the curve of "Std A" at once or not at all. The
// analysis area's stack shows it in a window of 1400 x 1000.
struct BrightScene
{
    explicit BrightScene(bool withCurve)
    {
        scene = ExperimentScene::make(environment);
        CTest &test = *scene.test;
        CPlates *plates = test.plateList();
        plate = plates->idAt(0);
        for (const CWellLocation &location : plates->find(plate)->locations())
            plates->setRunStatus(plate, location, CWellData::RunWithResults);
        const QList<int> analytes = test.analyteList()->ids();
        for (int a = 0; a < analytes.size(); ++a)
            test.analyteList()->rename(analytes.at(a), QStringLiteral("IL%1").arg(a + 6), true);
        for (const CWellLocation &location : plates->find(plate)->locations()) {
            for (int analyte : analytes) {
                const double response = plates->find(plate)->wellAt(location).response(analyte);
                if (response > 0)
                    plates->setResponse(plate, location, response * 9.7, analyte);
            }
        }
        CExperiments *experiments = test.experimentList();
        const int experiment = experiments->add(QStringLiteral("New"));
        if (withCurve)
            experiments->addStandardCurve(experiment, QStringLiteral("Std A"), test.analyteList()->newCurveFitMap(),
                                          QColor(), true);
        test.undoStack()->clear();

        auto *layout = new QVBoxLayout(&window);
        stack = new PlateExperimentStackedWidget(&window);
        stack->setTest(scene.test);
        layout->addWidget(stack);
        window.resize(1400, 1000);
        window.show();
    }

    AnalyzeExperimentWidget *open()
    {
        stack->showExperimentResults(QStringLiteral("New"), QString(), QString());
        return qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
    }

    TestSupport::TestEnvironment environment;
    ExperimentScene::Scene scene;
    int plate = -1;
    QWidget window;
    PlateExperimentStackedWidget *stack = nullptr;
};

} // namespace

class tst_ReadablePage : public QObject
{
    Q_OBJECT

private slots:
    void valuesFitTheirColumns_data();
    void valuesFitTheirColumns();
    void columnsTheUserSizedStay();
};

void tst_ReadablePage::valuesFitTheirColumns_data()
{
    QTest::addColumn<bool>("multiFirst");
    QTest::addColumn<bool>("builtEmpty");
    QTest::newRow("multi first, standard dropped") << true << true;
    QTest::newRow("single first, standard dropped") << false << true;
    QTest::newRow("multi first, curve at build") << true << false;
    QTest::newRow("single first, curve at build") << false << false;
}

// The page built in one view, the curve there at once or dropped on the
// page later, the window laid out small first and then maximised as a window
// manager does: in both views every cell's text fits its column, closed and
// with every replicate opened, and the two columns of charts share the
// grid's width.
void tst_ReadablePage::valuesFitTheirColumns()
{
    QFETCH(bool, multiFirst);
    QFETCH(bool, builtEmpty);
    BrightScene bright(!builtEmpty);
    QVERIFY(QTest::qWaitForWindowExposed(&bright.window));
    AnalyzeExperimentWidget *page = bright.open();
    QVERIFY(page);
    CTest &test = *bright.scene.test;
    if (multiFirst)
        page->switchToMultiAnalyteView();
    settle();
    if (builtEmpty) {
        QVERIFY(drop(shownIn(page, "m_chartStackedWidget"), "Std A"));
        QCOMPARE(test.undoStack()->count(), 1);
        settle();
        // The curve editor shows the new curve with its sample group.
        auto *editor = page->findChild<QStandardCurveTableWidget *>();
        QVERIFY(editor);
        auto *curves = editor->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(curves && curves->model()->rowCount() == 1);
        const QModelIndex curve = curves->model()->index(0, 0);
        QCOMPARE(curves->model()->rowCount(curve), 1);
        QVERIFY(curves->isExpanded(curve));
        QVERIFY(!curves->visualRect(curves->model()->index(0, 0, curve)).isEmpty());
    }
    for (const QSize size : {QSize(700, 500), QSize(1400, 1000)}) {
        bright.window.resize(size);
        settle();
    }

    for (bool multi : {multiFirst, !multiFirst}) {
        if (multi)
            page->switchToMultiAnalyteView();
        else
            page->switchToSingleAnalyteView();
        settle();
        if (multi) {
            QCOMPARE(shownIn(page, "m_chartStackedWidget"), page->multiAnalyteCurveWidget());
            const QList<double> shares = gridColumnShares(page->multiAnalyteCurveWidget());
            QCOMPARE(shares.size(), 2);
            QVERIFY2(shares.first() >= 0.4, qPrintable(QStringLiteral("%1 and %2").arg(shares.at(0)).arg(shares.at(1))));
        }
        auto *tree = qobject_cast<QTreeView *>(multi ? page->multiAnalyteTreeView() : page->singleAnalyteTreeView());
        QVERIFY(tree && tree->isVisible());
        QVERIFY(tree->model()->rowCount() > 0);
        const int columns = tree->model()->columnCount();
        for (bool expanded : {false, true}) {
            if (expanded) {
                // Every replicate opened, as the page's action does.
                QAction *show = page->findChild<QAction *>(QStringLiteral("actionShow_Replicates"));
                QVERIFY(show && show->isEnabled());
                show->trigger();
                settle();
            }
            // Column 0 holds names behind the tree's indentation.
            const QStringList clipped = clippedCellsScrolling(tree, 1, columns - 1);
            QVERIFY2(clipped.isEmpty(), qPrintable((multi ? QStringLiteral("multi: ") : QStringLiteral("single: "))
                                                   + clipped.mid(0, 8).join(QStringLiteral("; "))));
        }
    }
}

// A column the user narrowed by dragging its edge keeps its width when the
// rows are filled again; the others are still sized to their cells.
void tst_ReadablePage::columnsTheUserSizedStay()
{
    BrightScene bright(true);
    QVERIFY(QTest::qWaitForWindowExposed(&bright.window));
    AnalyzeExperimentWidget *page = bright.open();
    QVERIFY(page);
    page->switchToMultiAnalyteView();
    settle();
    auto *tree = qobject_cast<QTreeView *>(page->multiAnalyteTreeView());
    QVERIFY(tree);
    QHeaderView *header = tree->header();
    int il6 = -1;
    int il7 = -1;
    for (int c = 0; c < tree->model()->columnCount(); ++c) {
        const QString title = tree->model()->headerData(c, Qt::Horizontal).toString();
        il6 = title == QLatin1String("IL6") ? c : il6;
        il7 = title == QLatin1String("IL7") ? c : il7;
    }
    QVERIFY(il6 > 0 && il7 > 0);
    QVERIFY(clippedCells(tree, il6, il6).isEmpty());

    // The user drags IL6's right edge 30 pixels to the left.
    const int before = header->sectionSize(il6);
    const int edge = header->sectionViewportPosition(il6) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge - 15, y));
    QTest::mouseMove(header->viewport(), QPoint(edge - 30, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 30, y));
    const int narrowed = header->sectionSize(il6);
    QCOMPARE(narrowed, before - 30);

    // Responses ten times brighter fill the rows again with wider numbers:
    // IL7 grows to them, IL6 keeps the user's width.
    const int il7Before = header->sectionSize(il7);
    QSignalSpy resets(tree->model(), &QAbstractItemModel::modelReset);
    CTest &test = *bright.scene.test;
    CPlates *plates = test.plateList();
    for (const CWellLocation &location : plates->find(bright.plate)->locations()) {
        for (int analyte : test.analyteList()->ids()) {
            const double response = plates->find(bright.plate)->wellAt(location).response(analyte);
            if (response > 0)
                plates->setResponse(bright.plate, location, response * 10, analyte);
        }
    }
    settle();
    QVERIFY(resets.count() > 0);
    QCOMPARE(header->sectionSize(il6), narrowed);
    QVERIFY(!clippedCells(tree, il6, il6).isEmpty());
    QVERIFY(header->sectionSize(il7) > il7Before);
    QCOMPARE(clippedCells(tree, il7, il7), QStringList());
}

QUORIN_TEST_SUITE(tst_ReadablePage)

#include "tst_readablepage.moc"
