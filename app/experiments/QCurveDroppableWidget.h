#pragma once

#include "CExperimentData.h"

#include <QSharedPointer>
#include <QWidget>

class CTest;

// A plain container that turns a standard group dragged from the plate list
// into a new standard curve of one experiment. Forms place it as a promoted
// widget and switch acceptDrops on; the page sets the experiment and test
// before it shows. Only a standard the experiment does not use yet is
// accepted, and only with the permission to edit plates and groups.
class QCurveDroppableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QCurveDroppableWidget(QWidget *parent = nullptr);
    ~QCurveDroppableWidget() override;

    void setExperimentId(int experimentId);
    int experimentId() const;
    void setTest(const QSharedPointer<CTest> &test);
    QSharedPointer<CTest> test() const;
    // A copy of the target experiment; one without curves when the test
    // holds no such experiment.
    CExperimentData experiment() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_experimentId = -1;
    QSharedPointer<CTest> m_test;
};
