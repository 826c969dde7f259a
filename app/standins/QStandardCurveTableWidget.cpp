/*
 * Curve panel for one experiment that keeps the experiment id, the test and the given curve model,
 * and shows a grey note. curveModel hands the model back; the default destructor never deletes it.
 */
#include "QStandardCurveTableWidget.h"

#include "CTest.h"
#include "StandInPage.h"

QStandardCurveTableWidget::QStandardCurveTableWidget(int experimentId, QSharedPointer<CTest> test,
                                                     QStandardCurveTreeModel *model, QWidget *parent)
    : QWidget(parent)
    , m_experimentId(experimentId)
    , m_test(test)
    , m_model(model)
{
    StandInPage::addPlaceholder(this, tr("The experiment's curves will be edited here."));
}

QStandardCurveTableWidget::~QStandardCurveTableWidget() = default;

QStandardCurveTreeModel *QStandardCurveTableWidget::curveModel() const
{
    return m_model;
}
