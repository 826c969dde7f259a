/*
 * Drives the Curve Editor panel of an experiment page by mouse and keyboard, as a user would. The
 * constructor shows a PlateExperimentStackedWidget for one experiment, finds the
 * QStandardCurveTableWidget on the shown page and its tree and two tables by object name, puts
 * model testers on its three models, then settles events. Accessors look children up on every
 * call, so they follow the current state; pickInPopup, selectTreeRow and openFitEditor click
 * through the real widgets. The destructor drops the testers before the stack that holds their
 * models.
 */
#include "CurveEditorPanel.h"

#include "CurveFitEditor.h"
#include "ExperimentScene.h"
#include "MultiAnalyteCurveDataModel.h"
#include "PlateExperimentStackedWidget.h"
#include "QStandardCurveTableWidget.h"
#include "QStandardCurveTreeModel.h"
#include "SingleAnalyteCurveDataModel.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolBox>
#include <QTreeView>

void pickInPopup(QComboBox *combo, const QString &text)
{
    const int row = combo->findText(text);
    // QVERIFY2 returns from this function on failure, printing the missing text.
    QVERIFY2(row >= 0, qPrintable(text));
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    // Waits, running the event loop, until the popup list is visible, so its item geometry is
    // valid before the click.
    QTRY_VERIFY(list->isVisible());
    // Uses the combo's model column, so the index matches the row findText returned.
    const QRect rect = list->visualRect(list->model()->index(row, combo->modelColumn()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // Waiting for the popup to close confirms the click was taken as a pick.
    QTRY_VERIFY(!list->isVisible());
}

CurveEditorPanel::CurveEditorPanel(QSharedPointer<CTest> test, const QString &experiment)
{
    stack = std::make_unique<PlateExperimentStackedWidget>();
    stack->setTest(test);
    stack->resize(1200, 800);
    stack->showExperimentResults(experiment, QString(), QString());
    stack->show();
    // Clicks and visual rects need an exposed window with real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(stack.get()));
    page = stack->currentWidget();
    editor = page->findChild<QStandardCurveTableWidget *>();
    // On failure the constructor returns here, leaving tree and both tables null.
    QVERIFY(editor);
    tree = editor->findChild<QTreeView *>(QStringLiteral("treeView"));
    single = editor->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    multi = editor->findChild<QTableView *>(QStringLiteral("m_multiAnalyteTable"));
    testers.push_back(ExperimentScene::watch(editor->singleAnalyteModel()));
    testers.push_back(ExperimentScene::watch(editor->multiAnalyteModel()));
    testers.push_back(ExperimentScene::watch(editor->curveModel()));
    // Settles after the testers are attached, so changes queued by showing the page pass through
    // them.
    ExperimentScene::settle();
}

CurveEditorPanel::~CurveEditorPanel()
{
    // Testers go first so none outlives the models it checks; deferred deletes are then flushed so
    // the widgets are really gone.
    testers.clear();
    stack.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QToolBox *CurveEditorPanel::toolBox() const
{
    return page->findChild<QToolBox *>();
}

QWidget *CurveEditorPanel::shownPage() const
{
    // Looked up by object name on each call, so it reports whichever page is current now.
    return editor->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget();
}

QWidget *CurveEditorPanel::shownTable() const
{
    return editor->findChild<QStackedWidget *>(QStringLiteral("m_curveTableStackedWidget"))->currentWidget();
}

QAction *CurveEditorPanel::action(const char *name) const
{
    return editor->findChild<QAction *>(QLatin1String(name));
}

QPushButton *CurveEditorPanel::button(const char *name) const
{
    return editor->findChild<QPushButton *>(QLatin1String(name));
}

void CurveEditorPanel::selectTreeRow(const QString &path)
{
    const QModelIndex row = TestSupport::indexAtPath(*editor->curveModel(), path);
    QVERIFY2(row.isValid(), qPrintable(path));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
}

CurveFitEditor *CurveEditorPanel::openFitEditor(QTableView *view, const QModelIndex &cell)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    if (view != single)
        QTest::keyClick(view, Qt::Key_F2);
    // Lets the editor be created before openEditor searches the view's children for it.
    QApplication::processEvents();
    return openEditor<CurveFitEditor>(view);
}

QString CurveEditorPanel::multiFit(int analytePosition) const
{
    // Column 1 holds the fit text; the row is the analyte's position.
    return multi->model()->index(analytePosition, 1).data().toString();
}

QString CurveEditorPanel::singleFit() const
{
    // The single table shows the fit at row 1, column 1.
    return single->model()->index(1, 1).data().toString();
}
