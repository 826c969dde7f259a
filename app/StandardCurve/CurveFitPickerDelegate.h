#pragma once

#include <QList>
#include <QStyledItemDelegate>

class QAction;

// Edits a fit cell with a CurveFitEditor: the six offered fits and, in its
// "..." menu, the actions given here (not owned). A pick commits at once and
// closes the editor; the model turns the text into a command. Filling a new
// editor with the cell's fit commits nothing. A Qt child of its page.
class CurveFitPickerDelegate : public QStyledItemDelegate
{
public:
    explicit CurveFitPickerDelegate(QObject *parent = nullptr);
    ~CurveFitPickerDelegate() override;

    void addAction(QAction *action);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // For the editor that sent the signal: commitData, then closeEditor.
    void commitAndClose();

private:
    QList<QAction *> m_actions;
    // Set while an editor is filled: the editor then reports a choice that
    // nobody made.
    mutable bool m_loading = false;
};
