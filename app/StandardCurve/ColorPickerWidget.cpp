#include "ColorPickerWidget.h"

#include "ui_ColorPickerWidget.h"

#include <QColorDialog>
#include <QPixmap>

const QString ColorPickerWidget::CUSTOM_TEXT = QStringLiteral("Custom...");

ColorPickerWidget::ColorPickerWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ColorPickerWidget)
{
    ui->setupUi(this);
    // A child of the editor: focus moving into the dialog stays inside the
    // editor, so the view does not close it behind the user's back.
    m_dialog = new QColorDialog(this);
    m_dialog->setOption(QColorDialog::DontUseNativeDialog);
    connect(ui->m_comboBox, qOverload<int>(&QComboBox::activated), this, &ColorPickerWidget::onActivated);
    setFocusProxy(ui->m_comboBox);
}

ColorPickerWidget::~ColorPickerWidget()
{
    delete ui;
}

void ColorPickerWidget::setDropdownOptions(const QList<QColor> &colors)
{
    ui->m_comboBox->clear();
    for (const QColor &color : colors) {
        QPixmap swatch(15, 15);
        swatch.fill(color);
        ui->m_comboBox->addItem(QIcon(swatch), QString(), color);
    }
    ui->m_comboBox->addItem(CUSTOM_TEXT);
}

QColor ColorPickerWidget::currentColor() const
{
    return m_currentColor;
}

void ColorPickerWidget::setCurrentColor(const QColor &color)
{
    m_currentColor = color;
    const int entry = ui->m_comboBox->findData(color);
    if (entry >= 0)
        ui->m_comboBox->setCurrentIndex(entry);
}

void ColorPickerWidget::selectColor(const QColor &color)
{
    setCurrentColor(color);
    emit colorSelected(color);
}

void ColorPickerWidget::onDropdownSelect(const QString &selectedText)
{
    if (selectedText == CUSTOM_TEXT)
        openDialog();
    else
        selectColor(ui->m_comboBox->currentData().value<QColor>());
}

void ColorPickerWidget::onActivated(int index)
{
    if (ui->m_comboBox->itemText(index) == CUSTOM_TEXT)
        openDialog();
    else
        selectColor(ui->m_comboBox->itemData(index).value<QColor>());
}

void ColorPickerWidget::openDialog()
{
    m_dialog->setCurrentColor(m_currentColor);
    // open() binds colorSelected to the slot for this run only, and shows
    // the dialog without a modal loop; cancelling calls nothing.
    m_dialog->open(this, SLOT(selectColor(QColor)));
}
