#pragma once

#include "StandardCurveItemModel.h"

class CTreeItem;

// The "Property"/"Value" table of the curve editor: one standard curve of
// an experiment for one analyte, nine fixed rows (standard group, fit,
// equation, weighting, LLoQ, MDD, LoD, R squared, slope). Numbers are kept
// unrounded; the rows that carry a statistic role are formatted by the
// display-format proxy in front of the model. Only the fit value is
// editable; an edit becomes one "Change Curve Parameters" command and the
// cell changes when the curve's change comes back. Rebuilt on the curve's
// change and on every change or group rename of any plate. Owned by its Qt
// parent (the curve editor page).
class SingleAnalyteCurveDataModel : public StandardCurveItemModel
{
    Q_OBJECT

public:
    enum Row { GroupRow, FitRow, EquationRow, WeightingRow, LloqRow, MddRow, LodRow, RSquaredRow, SlopeRow, RowCount };

    SingleAnalyteCurveDataModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~SingleAnalyteCurveDataModel() override;

    int curveIndex() const;
    // Both setters rebuild at once, also when the value is unchanged.
    void setCurveIndex(int curveIndex);
    int analyteId() const;
    void setAnalyteId(const int &analyteId);

    CTreeItem *root() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    void listenToTest() override;
    // Cuts the experiments and the plates managers' connections.
    void unlistenToTest() override;
    void updateCachedData() override;
    // Only a curve change rebuilds this model (through the base); the page
    // follows insertions and removals by selecting a curve.
    void onCurveInserted(int experimentId, int curveIndex, const QString &standardName,
                         const CCurveFitMap &fit) override;
    void onCurveRemoved(int experimentId, int curveIndex) override;
    void onSampleGroupAdded(int experimentId, int curveIndex, const QString &groupName) override;
    void onSampleGroupRemoved(int experimentId, int curveIndex, const QString &groupName) override;

protected:
    void rebuild() override;

private:
    void clearValues();

    CTreeItem *m_root;
    int m_curveIndex = -1;
    int m_analyteId = -1;
};
