#pragma once

#include <QWidget>

class QExperimentsTreeModel;
class QModelIndex;
class QTreeView;

// Stand-in for the experiment list until the experiment views land: a tree
// of the test's experiments; choosing one asks for its page. Offers no
// actions of its own.
class ExperimentAnalysisListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ExperimentAnalysisListWidget(QWidget *parent = nullptr);
    ~ExperimentAnalysisListWidget() override;

    // Not owned: the caller parents the model.
    void setModel(QExperimentsTreeModel *model);
    QExperimentsTreeModel *model() const;
    void setEditable(bool editable);
    bool isEditable() const;
    // Makes the top-level row current and selected and handles it like a
    // click; without a model nothing happens.
    void selectExperiment(int row);
    QTreeView *treeView() const;

public slots:
    // The current row stays, so no choice is made.
    void clearSelection();

signals:
    void showSelectedExperimentResults(QString experimentName, QString curveName, QString groupName);

private:
    void handleActivated(const QModelIndex &index);

    QTreeView *m_treeView;
    QExperimentsTreeModel *m_model = nullptr;
    bool m_editable = true;
};
