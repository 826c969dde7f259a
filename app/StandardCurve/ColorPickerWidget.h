#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QColorDialog;

namespace Ui {
class ColorPickerWidget;
}

// The editor of a colour cell: a combo box of colour swatches and a last
// entry "Custom..." that opens a colour dialog on the current colour. Reports
// a chosen colour with colorSelected(). Made per edit by ColorPickerDelegate;
// owns its dialog, which is reused for every "Custom..." pick.
class ColorPickerWidget : public QWidget
{
    Q_OBJECT

public:
    static const QString CUSTOM_TEXT;

    explicit ColorPickerWidget(QWidget *parent = nullptr);
    ~ColorPickerWidget() override;

    // One swatch entry per colour (no text, the colour as user data), then
    // "Custom...".
    void setDropdownOptions(const QList<QColor> &colors);
    QColor currentColor() const;
    // Makes the swatch of exactly that colour current when there is one;
    // reports nothing.
    void setCurrentColor(const QColor &color);

signals:
    void colorSelected(const QColor &newColor);

public slots:
    void onDropdownSelect(const QString &selectedText);
    // As setCurrentColor, then reports the colour.
    void selectColor(const QColor &color);

private:
    // Swatches have no text, so a pick is told apart by its entry.
    void onActivated(int index);
    void openDialog();

    Ui::ColorPickerWidget *ui;
    QColorDialog *m_dialog;
    QColor m_currentColor;
};
