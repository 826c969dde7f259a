/*
 * Holds the "Editor Options" panel and passes its settings to one bound plate editor page. Each
 * slider and the new-group radio button always update the panel's own copies of the row skip,
 * column skip and group mode. Once a page is bound, the same controls also drive that page
 * directly, so the page never has to read the panel. Binding another page moves those connections
 * to it.
 */
#include "QGroupOptionsWidget.h"
#include "ui_QGroupOptionsWidget.h"

#include "PlateEditorWidget.h"

#include <QRadioButton>
#include <QSlider>

QGroupOptionsWidget::QGroupOptionsWidget(QWidget *parent) : QWidget(parent), ui(new Ui::QGroupOptionsWidget)
{
    ui->setupUi(this);
    // This runs before the toggled lambda is connected, so the lambda does not fire here. It
    // matches the member's default of NewGroup.
    ui->m_newGroupButton->setChecked(true);
    connect(ui->m_rowSkipSlider, &QSlider::valueChanged, this, &QGroupOptionsWidget::setRowSkip);
    connect(ui->m_colSkipSlider, &QSlider::valueChanged, this, &QGroupOptionsWidget::setColSkip);
    connect(ui->m_newGroupButton, &QRadioButton::toggled, this,
            [this](bool checked) { m_groupMode = checked ? NewGroup : Append; });
}

QGroupOptionsWidget::~QGroupOptionsWidget()
{
    // The panel owns the generated ui object, which was created with new in the constructor.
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

void QGroupOptionsWidget::setPlateWidget(PlateEditorWidget *page)
{
    // A null page is ignored, and any page bound before stays bound.
    if (!page)
        return;
    // The old page must not follow this panel any more.
    if (m_plateWidget) {
        // These calls cut only the old page's links. The toggled-to-slot connection runs from the
        // button to this panel, so the call below handles it.
        disconnect(m_plateWidget, nullptr, this, nullptr);
        disconnect(ui->m_colSkipSlider, nullptr, m_plateWidget, nullptr);
        disconnect(ui->m_rowSkipSlider, nullptr, m_plateWidget, nullptr);
    }
    // The slot is disconnected before it is connected again. Without this, each new binding would
    // add another connection, and one toggle would call setNewGroupMode several times.
    disconnect(ui->m_newGroupButton, &QRadioButton::toggled, this, &QGroupOptionsWidget::onNewGroupButtonToggled);
    m_plateWidget = page;
    // The new page takes the panel's current settings at once, so it agrees with the panel before
    // any control moves.
    page->setRowSkip(ui->m_rowSkipSlider->value());
    page->setColumnSkip(ui->m_colSkipSlider->value());
    page->setNewGroupMode(ui->m_newGroupButton->isChecked() ? NewGroup : Append);
    connect(ui->m_colSkipSlider, &QSlider::valueChanged, page, &PlateEditorWidget::setColumnSkip);
    connect(ui->m_rowSkipSlider, &QSlider::valueChanged, page, &PlateEditorWidget::setRowSkip);
    connect(ui->m_newGroupButton, &QRadioButton::toggled, this, &QGroupOptionsWidget::onNewGroupButtonToggled);
}

void QGroupOptionsWidget::onNewGroupButtonToggled(bool checked)
{
    // The page is held by a QPointer, which becomes null when the page is destroyed, so a toggle
    // after that does nothing.
    if (m_plateWidget)
        m_plateWidget->setNewGroupMode(checked ? NewGroup : Append);
}
