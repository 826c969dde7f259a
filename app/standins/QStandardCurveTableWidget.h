#pragma once

#include <QSharedPointer>
#include <QWidget>

class CTest;
class QStandardCurveTreeModel;

// Stand-in for the curve editor panel of one experiment until the curve
// views land: holds the experiment's curve model (shared with the
// experiment page, not owned) and shows a note.
class QStandardCurveTableWidget : public QWidget
{
    Q_OBJECT

public:
    QStandardCurveTableWidget(int experimentId, QSharedPointer<CTest> test, QStandardCurveTreeModel *model,
                              QWidget *parent = nullptr);
    ~QStandardCurveTableWidget() override;

    QStandardCurveTreeModel *curveModel() const;

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
    QStandardCurveTreeModel *m_model;
};
