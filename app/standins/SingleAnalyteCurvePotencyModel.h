#pragma once

#include <QAbstractTableModel>
#include <QSharedPointer>

class CTest;

// Stand-in for the single-analyte relative-potency table of one experiment until the experiment
// views land: keeps the control curve, has no rows yet.
class SingleAnalyteCurvePotencyModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    SingleAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~SingleAnalyteCurvePotencyModel() override;

    // The position of the curve the others are compared with.
    void setControlCurveIndex(int index);
    int controlCurveIndex() const;

    int experimentId() const;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
    int m_controlCurveIndex = 0;
};
