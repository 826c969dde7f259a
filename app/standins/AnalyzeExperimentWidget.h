#pragma once

#include "GenericTestDataWidget.h"

#include <QSharedPointer>

class AnalyteFilterProxyModel;
class CTest;
class QAbstractItemView;
class QStandardCurveTreeModel;
class QToolBox;
class QTreeView;

// Stand-in for the analysis page of one experiment until the experiment
// views land: the two result views over the given proxies and a side tool
// box for further panels. Takes ownership of the curve model and both
// proxies; follows renames of its experiment in its object name.
class AnalyzeExperimentWidget : public GenericTestDataWidget
{
    Q_OBJECT

public:
    AnalyzeExperimentWidget(int experimentId, QSharedPointer<CTest> test, QStandardCurveTreeModel *curveModel,
                            AnalyteFilterProxyModel *singleAnalyteModel, AnalyteFilterProxyModel *multiAnalyteModel,
                            QWidget *parent = nullptr);
    ~AnalyzeExperimentWidget() override;

    QToolBox *sidePanelWidget() const;
    QAbstractItemView *singleAnalyteTreeView() const;
    QAbstractItemView *multiAnalyteTreeView() const;
    QStandardCurveTreeModel *curveModel() const;
    AnalyteFilterProxyModel *singleAnalyteModel() const;
    AnalyteFilterProxyModel *multiAnalyteModel() const;

public slots:
    // Choosing a curve or a sample group shows the page unchanged.
    void setCurveAndSampleGroup(const QString &curveName, const QString &groupName);
    void nameChanged(int id) override;

private:
    QSharedPointer<CTest> m_test;
    QStandardCurveTreeModel *m_curveModel;
    AnalyteFilterProxyModel *m_singleAnalyteModel;
    AnalyteFilterProxyModel *m_multiAnalyteModel;
    QTreeView *m_singleAnalyteView;
    QTreeView *m_multiAnalyteView;
    QToolBox *m_sidePanel;
};
