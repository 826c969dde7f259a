/*
 * A delegate that caps line-edit length and skips the write-back while the editor still holds the
 * value it was loaded with.
 */
#include "MaxCharacterLimitDelegate.h"

#include "NumberEditing.h"

#include <QLineEdit>

namespace {
const int MAX_TEXT_LENGTH = 100;
}

MaxCharacterLimitDelegate::MaxCharacterLimitDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

MaxCharacterLimitDelegate::~MaxCharacterLimitDelegate() = default;

QWidget *MaxCharacterLimitDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
        lineEdit->setMaxLength(MAX_TEXT_LENGTH);
    return editor;
}

void MaxCharacterLimitDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // Marked after loading, so the start value is the text as the capped editor holds it. A
    // 150-character text loads as its first 100, and closing it untouched compares equal and keeps
    // all 150 in the model.
    NumberEditing::markEditorStart(editor);
}

void MaxCharacterLimitDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                             const QModelIndex &index) const
{
    if (!NumberEditing::editorUnchanged(editor))
        QStyledItemDelegate::setModelData(editor, model, index);
}
