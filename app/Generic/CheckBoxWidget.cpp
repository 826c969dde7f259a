/*
 * Wraps a QCheckBox centred in a horizontal layout. Check-state reads and writes go straight to
 * the box.
 */
#include "CheckBoxWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>

CheckBoxWidget::CheckBoxWidget(QWidget *parent)
    : QWidget(parent)
    , m_checkBox(new QCheckBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_checkBox, 0, Qt::AlignHCenter | Qt::AlignVCenter);
}

Qt::CheckState CheckBoxWidget::checkState() const
{
    return m_checkBox->checkState();
}

void CheckBoxWidget::setCheckState(Qt::CheckState state)
{
    m_checkBox->setCheckState(state);
}
