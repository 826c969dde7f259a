/*
 * A bar of four tool buttons whose default actions are set from outside. Each button's triggered
 * signal restyles that button as highlighted and clears the style of the one highlighted before.
 */
#include "NavigationBarWidget.h"
#include "ui_NavigationBarWidget.h"

#include <QPainter>
#include <QStyleOption>

NavigationBarWidget::NavigationBarWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NavigationBarWidget)
{
    ui->setupUi(this);
    for (QToolButton *button : {ui->m_analysisButton, ui->m_rawDataButton, ui->m_qcButton, ui->m_testInfoButton})
        connect(button, &QToolButton::triggered, this, &NavigationBarWidget::highlightButton);
}

NavigationBarWidget::~NavigationBarWidget()
{
    delete ui;
}

void NavigationBarWidget::setAnalysisAction(QAction *action)
{
    ui->m_analysisButton->setDefaultAction(action);
}

void NavigationBarWidget::setRawDataAction(QAction *action)
{
    ui->m_rawDataButton->setDefaultAction(action);
}

void NavigationBarWidget::setQCAction(QAction *action)
{
    ui->m_qcButton->setDefaultAction(action);
}

void NavigationBarWidget::setTestInfoAction(QAction *action)
{
    ui->m_testInfoButton->setDefaultAction(action);
}

void NavigationBarWidget::highlightButton()
{
    // Only the four buttons connected in the constructor call this slot, so sender() is one of
    // them.
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    clearSelectedButton();
    button->setStyleSheet(QStringLiteral("QToolButton{background-color: \"#2a82da\"; color: white;}"));
    m_highlighted = button;
}

void NavigationBarWidget::clearSelectedButton()
{
    // m_highlighted stays set, so clearing twice or clearing before the next highlight is
    // harmless.
    if (m_highlighted)
        m_highlighted->setStyleSheet(QString());
}

void NavigationBarWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing PE_Widget lets a style sheet background apply to this plain QWidget subclass, which
    // otherwise paints none.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
