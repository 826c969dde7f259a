/*
 * Builds a test holding a measured plate of curves and one experiment without curves, saves it as
 * a results file, opens that file in a main window and grabs the Curve Editor panel in its
 * successive states. showPanel brings an experiment's page forward and returns its curve-table
 * panel, settle lets queued work run between steps, and grabPopup pictures a combo's popup as its
 * own window. Each state is left before the next one opens: the fit editor is closed and the
 * multi-analyte view restored before the colour editor is opened. Any failed step ends the
 * function early and keeps the pictures taken so far.
 */
#include "CurveEditorShots.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "ColorPickerWidget.h"
#include "CurveFitEditor.h"
#include "MainWorkspace.h"
#include "OptimizeOptionsDialog.h"
#include "PlateExperimentStackedWidget.h"
#include "QStandardCurveTableWidget.h"
#include "ResultsWidget.h"
#include "ScreenshotPrompts.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QToolBox>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

namespace {

void settle()
{
    // Three rounds of event processing give events posted during one round (layouts, repaints,
    // page switches) a turn of their own before a grab.
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
}

QStandardCurveTableWidget *showPanel(ResultsWidget *area, const QString &experiment)
{
    // Only the experiment name selects the page; the page shown afterwards is read back from the
    // stack's current widget.
    area->stack()->showExperimentResults(experiment, QString(), QString());
    settle();
    QWidget *page = area->stack()->currentWidget();
    // findChild searches recursively, so the panel is found however deeply the page nests it; a
    // page without one yields null, and the caller skips that picture.
    auto *editor = page ? page->findChild<QStandardCurveTableWidget *>() : nullptr;
    if (!editor)
        return nullptr;
    // When the page keeps the panel in a QToolBox, that section is made current so the grab shows
    // the panel and not a folded section.
    if (auto *tools = page->findChild<QToolBox *>())
        tools->setCurrentWidget(editor);
    settle();
    return editor;
}

// The open popup of a combo beside the panel: a popup is a window of its
// own and shows in no grab of the main window.
void grabPopup(QComboBox *combo, const QDir &out, const QString &name, QStringList *written)
{
    combo->showPopup();
    settle();
    // The popup's window is grabbed instead of the combo, because the list belongs to a separate
    // top-level window.
    if (QWidget *popup = combo->view()->window())
        writeGrab(popup, out, name, written);
    // The popup is closed again so the following grab of the editor does not find it still open.
    combo->hidePopup();
    settle();
}

} // namespace

// Writes PNGs into out and appends each written path to written.
void curveEditorShots(const TestSupport::TestEnvironment &environment, const QSharedPointer<SecurityPolicy> &policy,
                      const QDir &out, QStringList *written)
{
    const QSharedPointer<CTest> fixture = environment.makeTest();
    const int plateId = TestSupport::CurvePlate::build(*fixture->plateList(), *fixture->analyteList());
    TestSupport::CurvePlate::markRun(*fixture->plateList(), plateId);
    TestSupport::CurvePlate::addExperiments(*fixture->experimentList(), *fixture->analyteList());
    // An experiment added with no curves, whose page shows the panel's start area.
    const QString empty = QStringLiteral("No curves yet");
    fixture->experimentList()->add(empty);
    bool ok = false;
    const QByteArray bytes = TestSupport::writeTest(fixture.data(), true, &ok);
    const QString path = QDir(environment.folder()).filePath(QStringLiteral("Curve editor.quorin"));
    QFile file(path);
    // Nothing is pictured if serialising fails, the file cannot be opened, or fewer bytes are
    // written than produced.
    if (!ok || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();

    // The window starts without a file, and the fixture is then opened through openFile the way a
    // user opens one.
    MainWorkspace window(policy, QString());
    window.resize(1600, 900);
    window.show();
    if (!window.openFile(QUrl::fromLocalFile(path)) || !window.test())
        return;
    auto *area = qobject_cast<ResultsWidget *>(window.currentTab());
    if (!area)
        return;

    // The start area is grabbed only when that page has a panel, and a missing panel here does not
    // stop the later pictures.
    if (QStandardCurveTableWidget *start = showPanel(area, empty))
        writeGrab(start, out, QStringLiteral("45-curve-editor-start-area"), written);

    QStandardCurveTableWidget *editor = showPanel(area, TestSupport::CurvePlate::experimentName(0));
    if (!editor)
        return;
    auto *tree = editor->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *single = editor->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    // The multi-analyte view is pictured first, once in the whole window and once as the panel
    // alone.
    editor->switchToMultiAnalyteView();
    settle();
    writeGrab(&window, out, QStringLiteral("45b-curve-editor-in-page"), written);
    writeGrab(editor, out, QStringLiteral("45c-curve-editor-multi-analyte"), written);
    editor->switchToSingleAnalyteView();
    // QList::value(0) gives an empty name when the test has no analytes, so the filter call still
    // gets a value.
    editor->filterValueChanged(window.test()->analyteList()->currentNames().value(0));
    settle();
    writeGrab(editor, out, QStringLiteral("45d-curve-editor-single-analyte"), written);

    // The fit editor of the single table's "Fit" row, then its list.
    const QModelIndex fit = single->model()->index(1, 1);
    // edit() opens the model's editor on that cell, and the grabs below happen only if a
    // CurveFitEditor actually appeared in the table.
    single->setCurrentIndex(fit);
    single->edit(fit);
    settle();
    if (auto *fitEditor = single->findChild<CurveFitEditor *>()) {
        writeGrab(editor, out, QStringLiteral("45e-curve-editor-fit-editor"), written);
        if (auto *combo = fitEditor->findChild<QComboBox *>())
            grabPopup(combo, out, QStringLiteral("45f-curve-editor-fit-list"), written);
    }
    // The editor is closed and the current cell moved to the top-left, then the multi-analyte view
    // is restored, so the colour editor below opens on that view's tree.
    single->closePersistentEditor(fit);
    single->setCurrentIndex(single->model()->index(0, 0));
    editor->switchToMultiAnalyteView();
    settle();

    // The colour editor of the first curve, then its swatches.
    const QModelIndex colour = tree->model()->index(0, CStandardCurveTreeItem::COLOR_COLUMN);
    // Column COLOR_COLUMN of the tree's first row holds the colour of the first curve.
    tree->setCurrentIndex(colour);
    tree->edit(colour);
    settle();
    if (auto *picker = tree->findChild<ColorPickerWidget *>()) {
        writeGrab(editor, out, QStringLiteral("45g-curve-editor-colour-editor"), written);
        if (auto *combo = picker->findChild<QComboBox *>())
            grabPopup(combo, out, QStringLiteral("45h-curve-editor-colour-list"), written);
    }
    // In Qt item views, moving the current index away closes a non-persistent editor on the
    // previous cell, so the colour editor is gone before the optimise step.
    tree->setCurrentIndex(tree->model()->index(0, 0));
    settle();

    if (auto *optimize = editor->findChild<QPushButton *>(QStringLiteral("m_multiOptimizeButton"))) {
        optimize->click();
        settle();
        // The dialog is grabbed and then rejected, so its options are dismissed without being
        // accepted.
        OptimizeOptionsDialog *dialog = editor->optimizeDialog();
        writeGrab(dialog, out, QStringLiteral("45i-curve-editor-optimize-dialog"), written);
        dialog->reject();
    }
    // Clearing the undo history and the modified flag leaves the window with no pending changes
    // when it is destroyed at the end of this function.
    window.test()->undoStack()->clear();
    window.setWindowModified(false);
}
