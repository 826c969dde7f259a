#pragma once

#include <QIcon>
#include <QModelIndex>
#include <QWidget>

class QExperimentsTreeModel;
class QTestDataListController;
class QTreeView;

namespace Ui {
class ExperimentAnalysisListWidget;
}

// The analysis area's side panel of experiments: a tree of the test's
// experiments, their standard curves and sample groups. Choosing a row asks
// for the experiment's analysis page; the buttons and context menus add,
// rename and remove experiments, remove curves and sample groups and start
// the curve optimisations; plate groups are dropped on the tree. Every edit
// is the model's. The model is the caller's, parented to this panel; a
// model replaced here is deleted.
class ExperimentAnalysisListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ExperimentAnalysisListWidget(QWidget *parent = nullptr);
    ~ExperimentAnalysisListWidget() override;

    void setModel(QExperimentsTreeModel *model);
    QExperimentsTreeModel *model() const;
    // Read-only switches every action off and opens no context menu.
    void setEditable(bool editable);
    bool isEditable() const;
    // Makes the experiment at that row current and selected and asks for its
    // page; without a model nothing happens.
    void selectExperiment(int row);
    QTreeView *treeView() const;

    // The first selected row, which every action works on; invalid when
    // nothing is selected.
    QModelIndex currentIndex() const;
    QString selectedText() const;
    bool isExperiment(const QModelIndex &index) const;
    void updateRemoveActionText(const QModelIndex &index);

public slots:
    void clearSelection();
    void handleClick(const QModelIndex &index);

signals:
    void showSelectedExperimentResults(QString experimentName, QString curveName, QString groupName);
    void experimentRemoved(QString experimentName);

private slots:
    void on_actionCreate_New_Experiment_triggered();
    void on_actionNew_Relative_Potency_Experiment_triggered();
    void on_actionRemove_Experiment_triggered();
    void on_actionRename_Experiment_triggered();
    void on_actionAuto_Fit_Curve_triggered();
    void on_actionOptimize_Curve_Fit_triggered();
    void on_actionOptimize_Outliers_triggered();
    void on_treeView_clicked(const QModelIndex &index);
    void on_treeView_activated(const QModelIndex &index);
    void on_treeView_customContextMenuRequested(const QPoint &point);

private:
    Ui::ExperimentAnalysisListWidget *ui;
    QExperimentsTreeModel *m_model = nullptr;
    QTestDataListController *m_controller;
    QIcon m_optimizeIcon;
    bool m_editable = true;
};
