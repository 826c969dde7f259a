#pragma once

#include "StandardCurveItemModel.h"

class CTreeItem;

// The "Analyte"/"Fit" table of the curve editor: the fit of one standard
// curve of an experiment for every analyte of the test, a row per analyte in
// the analytes manager's order. Every fit is editable; an edit becomes one
// "Change Curve Parameters" command and the rows are rebuilt (a reset) when
// the curve's change comes back, or an analyte is renamed. Owned by its Qt
// parent (the curve editor page).
class MultiAnalyteCurveDataModel : public StandardCurveItemModel
{
    Q_OBJECT

public:
    MultiAnalyteCurveDataModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~MultiAnalyteCurveDataModel() override;

    int curveIndex() const;
    // Rebuilds at once, also when the value is unchanged.
    void setCurveIndex(int curveIndex);

    CTreeItem *root() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // True, without a command, for roles and columns that hold no fit.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    void updateCachedData() override;
    // Only a curve change rebuilds this model (through the base).
    void onCurveInserted(int experimentId, int curveIndex, const QString &standardName,
                         const CCurveFitMap &fit) override;
    void onCurveRemoved(int experimentId, int curveIndex) override;
    void onSampleGroupAdded(int experimentId, int curveIndex, const QString &groupName) override;
    void onSampleGroupRemoved(int experimentId, int curveIndex, const QString &groupName) override;

protected:
    void rebuild() override;

private:
    CTreeItem *m_root;
    int m_curveIndex = -1;
};
