/*
 * Builds one collapsible section. The constructor puts a header button above the designer layout
 * and shows the widget. Header clicks flip m_expanded and go through showContent, which hides or
 * shows the frame, swaps the button's arrow and emits expanded() or collapsed(). expand and
 * collapse also go through showContent but leave the flag alone, so isExpanded can differ from
 * what is shown.
 */
#include "QCollapsibleWidget.h"
#include "ui_QCollapsibleWidget.h"

#include "QCollapsibleWidgetButton.h"

QCollapsibleWidget::QCollapsibleWidget(const QString &title, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QCollapsibleWidget)
{
    ui->setupUi(this);
    m_button = new QCollapsibleWidgetButton(title, icon, this);
    m_button->setToolTip(title);
    connect(m_button, &QCollapsibleWidgetButton::buttonClicked, this, &QCollapsibleWidget::onToolButtonClicked);
    // Index 0 places the header above the content frame.
    ui->verticalLayout->insertWidget(0, m_button);
    show();
}

QCollapsibleWidget::~QCollapsibleWidget()
{
    delete ui;
}

void QCollapsibleWidget::addWidget(QWidget *content)
{
    // Every content goes into the same cell, row 0 and column 0, of widgetLayout.
    ui->widgetLayout->addWidget(content, 0, 0, 1, 1);
}

bool QCollapsibleWidget::isExpanded() const
{
    return m_expanded;
}

QCollapsibleWidgetButton *QCollapsibleWidget::button() const
{
    return m_button;
}

void QCollapsibleWidget::onToolButtonClicked()
{
    // Toggles from the flag, not from what is on screen.
    m_expanded = !m_expanded;
    showContent(m_expanded);
}

void QCollapsibleWidget::setState(bool expanded)
{
    m_expanded = expanded;
    showContent(expanded);
}

void QCollapsibleWidget::expand()
{
    showContent(true);
}

void QCollapsibleWidget::collapse()
{
    showContent(false);
}

void QCollapsibleWidget::showContent(bool show)
{
    ui->frame->setVisible(show);
    if (show) {
        m_button->expand();
        emit expanded();
    } else {
        m_button->collapse();
        emit collapsed();
    }
}
