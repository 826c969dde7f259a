#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <vector>

class CTest;
class CurveFitEditor;
class PlateExperimentStackedWidget;
class QAbstractItemModelTester;
class QAbstractItemView;
class QAction;
class QComboBox;
class QPushButton;
class QStandardCurveTableWidget;
class QTableView;
class QToolBox;
class QTreeView;
class QWidget;

// Picks an entry of an editor's combo by mouse in its popup, as a user does;
// the same entry again is a pick too. Fails the running test when the entry
// is missing.
void pickInPopup(QComboBox *combo, const QString &text);

// The "Curve Editor" panel of one experiment page, as the analysis area
// builds and shows it (1200 x 800, offscreen), with its two data models and
// the shared curve tree model under model testers.
struct CurveEditorPanel
{
    std::unique_ptr<PlateExperimentStackedWidget> stack;
    QPointer<QStandardCurveTableWidget> editor;
    QPointer<QWidget> page;
    QTreeView *tree = nullptr;
    QTableView *single = nullptr;
    QTableView *multi = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // Fails the running test when the page holds no panel; callers check
    // QTest::currentTestFailed().
    CurveEditorPanel(QSharedPointer<CTest> test, const QString &experiment);
    ~CurveEditorPanel();

    QToolBox *toolBox() const;
    // The page of each stack: the editor or the start area, and the single-
    // or the multi-analyte table.
    QWidget *shownPage() const;
    QWidget *shownTable() const;
    QAction *action(const char *name) const;
    QPushButton *button(const char *name) const;

    // Clicks the tree row at a path of names ("Std A/Unk").
    void selectTreeRow(const QString &path);

    // Opens the fit editor of a cell as a user does: in the single table a
    // click (moving the current cell starts editing), in the multi table a
    // click and the edit key.
    CurveFitEditor *openFitEditor(QTableView *view, const QModelIndex &cell);

    // The editor a view shows; closed ones wait for their deletion.
    template<typename Editor>
    static Editor *openEditor(QAbstractItemView *view);

    // The fit shown for the analyte at a position, in the multi table, and
    // in the single table.
    QString multiFit(int analytePosition) const;
    QString singleFit() const;
};

#include <QAbstractItemView>

template<typename Editor>
Editor *CurveEditorPanel::openEditor(QAbstractItemView *view)
{
    for (Editor *editor : view->findChildren<Editor *>()) {
        if (!editor->isHidden())
            return editor;
    }
    return nullptr;
}
