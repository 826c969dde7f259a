#pragma once

#include "GenericTestDataWidget.h"

#include <QSharedPointer>

namespace Ui {
class QStandardCurveTableWidget;
}

class CExperimentCurveItem;
class CTest;
class DisplayFormatProxyModel;
class MultiAnalyteCurveDataModel;
class OptimizeOptionsDialog;
class QStandardCurveTreeModel;
class SingleAnalyteCurveDataModel;

// The "Curve Editor" panel of one experiment page: the experiment's curves
// and sample groups in the curve tree shared with the page's chart, and below
// it the selected curve's fit for the current analyte (single-analyte view)
// or for every analyte (multi-analyte view). Fits, colours and optimisations
// leave as undo commands through the test. While the experiment has no
// curve it shows a drop area instead. Owned by the analysis page; the curve
// tree model belongs to that page.
class QStandardCurveTableWidget : public GenericTestDataWidget
{
    Q_OBJECT

public:
    QStandardCurveTableWidget(int experimentId, QSharedPointer<CTest> test, QStandardCurveTreeModel *model,
                              QWidget *parent = nullptr);
    ~QStandardCurveTableWidget() override;

    QStandardCurveTreeModel *curveModel() const;
    SingleAnalyteCurveDataModel *singleAnalyteModel() const;
    MultiAnalyteCurveDataModel *multiAnalyteModel() const;
    OptimizeOptionsDialog *optimizeDialog() const;
    int analyteId() const;
    int curveIndex() const;
    bool isSingleAnalyteView() const;

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;
    void filterValueChanged(const QString &value) override;

public slots:
    void nameChanged(int id) override;
    void setAnalyteId(int analyteId);
    void setAnalyteName(const QString &name);
    void onCurveSelectionChanged();
    void toggleHelpScreen();
    void on_actionSet_for_All_Analytes_triggered();
    void on_actionSet_for_All_Curves_triggered();
    void on_m_singleSetAllAnalytesButton_clicked();
    void on_m_singleSetAllCurvesButton_clicked();
    void on_m_singleOptimizeButton_clicked();
    void on_m_multiOptimizeButton_clicked();
    void onOptimizeDialogAccepted();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // False when the curve index names no curve of the experiment (or the
    // experiment is gone).
    bool currentCurve(CExperimentCurveItem *curve) const;
    // The fit text of the cell the copy actions copy from; empty when the
    // shown table holds no fit there.
    QString fitToCopy() const;
    bool selectFirstCurve();
    bool mayMarkOutliers() const;
    void updateRebuildSuspension();

    Ui::QStandardCurveTableWidget *ui;
    QSharedPointer<CTest> m_test;
    QStandardCurveTreeModel *m_curveModel;
    SingleAnalyteCurveDataModel *m_singleModel = nullptr;
    MultiAnalyteCurveDataModel *m_multiModel = nullptr;
    DisplayFormatProxyModel *m_singleProxy = nullptr;
    OptimizeOptionsDialog *m_optimizeDialog = nullptr;
    int m_analyteId = -1;
    int m_curveIndex = -1;
    bool m_singleAnalyteView = false;
    // Selecting the first curve from within the selection slot re-enters
    // it; the outer call finishes the work.
    bool m_selecting = false;
    // Between the tree model's announcement of a removal or reset and its
    // end the selection must not be touched: the rows are still there.
    bool m_treeChanging = false;
};
