/*
 * Widget whose contents come from its Designer form; it deletes the form object when destroyed.
 */
#include "CornerLogoWidget.h"
#include "ui_CornerLogoWidget.h"

CornerLogoWidget::CornerLogoWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::CornerLogoWidget)
{
    m_ui->setupUi(this);
}

CornerLogoWidget::~CornerLogoWidget()
{
    delete m_ui;
}
