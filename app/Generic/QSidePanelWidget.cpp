/*
 * Builds a side panel out of sections. Each added widget goes into a new QCollapsibleWidget in the
 * vertical layout, and the stretch it was added with is remembered for that section. A section's
 * expanded and collapsed signals restore or zero its stretch factor. The main layout's first two
 * items share the spare height: pullDown gives it to the first, pushUp to the second.
 */
#include "QSidePanelWidget.h"
#include "ui_QSidepanelWidget.h"

#include "QCollapsibleWidget.h"

#include <QPainter>
#include <QStyleOption>

QSidePanelWidget::QSidePanelWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QSidepanelWidget)
{
    ui->setupUi(this);
}

QSidePanelWidget::~QSidePanelWidget()
{
    delete ui;
}

void QSidePanelWidget::addSidePanelWidget(QWidget *widget, const QString &title, const QIcon &icon, int stretch)
{
    auto *section = new QCollapsibleWidget(title, icon, this);
    // Reparented so that the section owns the widget and deletes it with itself.
    widget->setParent(section);
    section->addWidget(widget);
    connect(section, &QCollapsibleWidget::expanded, this, &QSidePanelWidget::widgetExpanded);
    connect(section, &QCollapsibleWidget::collapsed, this, &QSidePanelWidget::widgetCollapsed);
    ui->verticalLayout->addWidget(section, stretch);
    m_stretches.insert(section, stretch);
}

QList<QCollapsibleWidget *> QSidePanelWidget::sections() const
{
    QList<QCollapsibleWidget *> found;
    for (int i = 0; i < ui->verticalLayout->count(); ++i) {
        // Only layout items that hold a QCollapsibleWidget are listed, top to bottom; spacers and
        // other widgets are skipped.
        if (auto *section = qobject_cast<QCollapsibleWidget *>(ui->verticalLayout->itemAt(i)->widget()))
            found.append(section);
    }
    return found;
}

void QSidePanelWidget::widgetExpanded()
{
    // When called directly rather than through a signal, sender() is null, so nothing happens.
    auto *section = qobject_cast<QCollapsibleWidget *>(sender());
    if (!section)
        return;
    // Restores the stretch the section was added with; a section missing from the map gets 0.
    ui->verticalLayout->setStretchFactor(section, m_stretches.value(section, 0));
    // One section has just expanded, so this gives the same stretches pushUpIfAllCollapsed would.
    pullDown();
}

void QSidePanelWidget::widgetCollapsed()
{
    auto *section = qobject_cast<QCollapsibleWidget *>(sender());
    if (!section)
        return;
    // A collapsed section asks for no extra height, so the expanded sections share it.
    ui->verticalLayout->setStretchFactor(section, 0);
    pushUpIfAllCollapsed();
}

void QSidePanelWidget::pullDown()
{
    ui->mainLayout->setStretch(0, 1);
    ui->mainLayout->setStretch(1, 0);
}

void QSidePanelWidget::pushUp()
{
    ui->mainLayout->setStretch(0, 0);
    ui->mainLayout->setStretch(1, 1);
}

void QSidePanelWidget::pushUpIfAllCollapsed()
{
    bool allCollapsed = true;
    // With no sections at all, allCollapsed stays true and the pushUp stretches are used.
    for (auto it = m_stretches.cbegin(); it != m_stretches.cend(); ++it) {
        if (it.key()->isExpanded())
            allCollapsed = false;
    }
    ui->mainLayout->setStretch(0, allCollapsed ? 0 : 1);
    ui->mainLayout->setStretch(1, allCollapsed ? 1 : 0);
}

void QSidePanelWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
