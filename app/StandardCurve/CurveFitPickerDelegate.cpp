/*
 * Makes CurveFitEditor widgets for fit cells and moves their choice into the model as text. Each
 * editor gets the actions gathered so far and every option from CCurveFit::optionsAsList, and its
 * editingFinished runs commitAndClose. setEditorData sets m_loading around setCurrentFit, whose
 * own editingFinished would otherwise commit and close the editor as it opens.
 */
#include "CurveFitPickerDelegate.h"

#include "CCurveFit.h"
#include "CurveFitEditor.h"

CurveFitPickerDelegate::CurveFitPickerDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CurveFitPickerDelegate::~CurveFitPickerDelegate() = default;

void CurveFitPickerDelegate::addAction(QAction *action)
{
    // Only editors made after this call carry the action.
    m_actions << action;
}

QWidget *CurveFitPickerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &) const
{
    auto *editor = new CurveFitEditor(parent);
    editor->addActions(m_actions);
    editor->addFitOptions(CCurveFit::optionsAsList());
    connect(editor, &CurveFitEditor::editingFinished, this, &CurveFitPickerDelegate::commitAndClose);
    return editor;
}

void CurveFitPickerDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *fitEditor = qobject_cast<CurveFitEditor *>(editor);
    if (!fitEditor) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    m_loading = true;
    fitEditor->setCurrentFit(index.data(Qt::EditRole).toString());
    m_loading = false;
}

void CurveFitPickerDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The combo's text is written, not the enum value.
    if (auto *fitEditor = qobject_cast<CurveFitEditor *>(editor))
        model->setData(index, fitEditor->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void CurveFitPickerDelegate::commitAndClose()
{
    // setCurrentFit emits editingFinished synchronously inside setEditorData; committing then
    // would write back the value just read and close the new editor.
    if (m_loading)
        return;
    auto *editor = qobject_cast<QWidget *>(sender());
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
