#include "QGroupOptionsWidget.h"
#include "ui_QGroupOptionsWidget.h"

#include <QRadioButton>
#include <QSlider>

QGroupOptionsWidget::QGroupOptionsWidget(QWidget *parent) : QWidget(parent), ui(new Ui::QGroupOptionsWidget)
{
    ui->setupUi(this);
    ui->m_newGroupButton->setChecked(true);
    connect(ui->m_rowSkipSlider, &QSlider::valueChanged, this, &QGroupOptionsWidget::setRowSkip);
    connect(ui->m_colSkipSlider, &QSlider::valueChanged, this, &QGroupOptionsWidget::setColSkip);
    connect(ui->m_newGroupButton, &QRadioButton::toggled, this,
            [this](bool checked) { m_groupMode = checked ? NewGroup : Append; });
}

QGroupOptionsWidget::~QGroupOptionsWidget()
{
    delete ui;
}

int QGroupOptionsWidget::rowSkip() const
{
    return m_rowSkip;
}

int QGroupOptionsWidget::colSkip() const
{
    return m_colSkip;
}

QGroupOptionsWidget::NewGroupMode QGroupOptionsWidget::groupMode() const
{
    return m_groupMode;
}

void QGroupOptionsWidget::setRowSkip(int skip)
{
    m_rowSkip = skip;
}

void QGroupOptionsWidget::setColSkip(int skip)
{
    m_colSkip = skip;
}
