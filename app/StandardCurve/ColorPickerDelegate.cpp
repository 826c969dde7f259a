/*
 * Puts a ColorPickerWidget into a colour cell and turns the user's pick into a model edit.
 * createEditor gives each new editor the stored colour list and connects its colorSelected to
 * commitAndClose. setEditorData loads the cell's curve-colour-role value. The view answers
 * commitData by calling setModelData, which writes the editor's colour in the edit role.
 */
#include "ColorPickerDelegate.h"

#include "CUserRoles.h"
#include "ColorPickerWidget.h"

ColorPickerDelegate::ColorPickerDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

ColorPickerDelegate::~ColorPickerDelegate() = default;

void ColorPickerDelegate::setColorOptions(const QList<QColor> &colors)
{
    m_colors = colors;
}

QWidget *ColorPickerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new ColorPickerWidget(parent);
    editor->setDropdownOptions(m_colors);
    editor->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A pick commits and closes at once, without waiting for Enter or a loss of focus.
    connect(editor, &ColorPickerWidget::colorSelected, this, &ColorPickerDelegate::commitAndClose);
    return editor;
}

void ColorPickerDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *picker = qobject_cast<ColorPickerWidget *>(editor))
        picker->setCurrentColor(index.data(CUserRoles::CurveColorRole).value<QColor>());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void ColorPickerDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *picker = qobject_cast<ColorPickerWidget *>(editor)) {
        // An editor filled from a cell without a colour has none to give.
        if (picker->currentColor().isValid())
            model->setData(index, QVariant(picker->currentColor()), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void ColorPickerDelegate::commitAndClose()
{
    // sender() is the editor only when this runs through a signal; a direct call finds none and
    // does nothing.
    auto *editor = qobject_cast<QWidget *>(sender());
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
