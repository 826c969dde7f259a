/*
 * Turns a dragged standard group into a new standard curve of one experiment. The drag is accepted
 * only while the test still holds the experiment, the user may edit plates, and the standard is
 * one the test lists as available for the experiment. On drop, a QAddStandardCurveCommand goes
 * through the test's doCommand.
 */
#include "QCurveDroppableWidget.h"

#include "Application.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CTest.h"
#include "DraggedGroup.h"
#include "ExperimentPermissions.h"
#include "QAddStandardCurveCommand.h"
#include "SecurityPolicy.h"

#include <QDragEnterEvent>
#include <QMimeData>

QCurveDroppableWidget::QCurveDroppableWidget(QWidget *parent)
    : QWidget(parent)
{
}

QCurveDroppableWidget::~QCurveDroppableWidget() = default;

void QCurveDroppableWidget::setExperimentId(int experimentId)
{
    m_experimentId = experimentId;
}

int QCurveDroppableWidget::experimentId() const
{
    return m_experimentId;
}

void QCurveDroppableWidget::setTest(const QSharedPointer<CTest> &test)
{
    m_test = test;
}

QSharedPointer<CTest> QCurveDroppableWidget::test() const
{
    return m_test;
}

CExperimentData QCurveDroppableWidget::experiment() const
{
    // Without a test or a matching experiment, a default CExperimentData is returned instead of
    // null.
    const CExperimentData *found = m_test ? m_test->experimentList()->find(m_experimentId) : nullptr;
    return found ? *found : CExperimentData();
}

void QCurveDroppableWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The event is ignored first, so each early return below refuses the drag.
    event->ignore();
    // A page can outlive its experiment until it is deleted.
    if (!m_test || !event->mimeData()->hasFormat(Application::MIME_DRAG_DROP_GROUP)
        || !m_test->experimentList()->find(m_experimentId))
        return;
    // A test with no security policy refuses the drag, as a missing permission does.
    const QSharedPointer<SecurityPolicy> policy = m_test->securityPolicy();
    if (!policy || !policy->hasPermission(ExperimentPermissions::EditPlates))
        return;
    QString name;
    // The name must both decode from the drag data and be among the standards available for this
    // experiment; a standard outside that list is refused.
    if (draggedGroupName(event->mimeData(), &name)
        && m_test->availableStandardNamesForExperiment(m_experimentId).contains(name))
        event->acceptProposedAction();
}

void QCurveDroppableWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Reached only after an accepted enter, which checked the group.
    if (event->mimeData()->hasFormat(Application::MIME_DRAG_DROP_GROUP))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QCurveDroppableWidget::dropEvent(QDropEvent *event)
{
    QString name;
    // The drop rechecks only the test and the group name; the permission and availability checks
    // are those made when the drag entered.
    if (!m_test || !draggedGroupName(event->mimeData(), &name)) {
        event->ignore();
        return;
    }
    // The new curve comes after the experiment's others, with the standard
    // as its first sample group and the first offered fit for each analyte.
    m_test->doCommand(new QAddStandardCurveCommand(m_experimentId, m_test->experimentList(), name,
                                                   m_test->analyteList()->newCurveFitMap(), true));
    event->acceptProposedAction();
}
