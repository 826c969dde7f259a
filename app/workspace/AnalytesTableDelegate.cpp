/*
 * Item delegate for the analyte table that tightens the default editors by column and writes back
 * only edits that changed something. The base class builds each editor. Name and units line edits
 * get the model's length caps, and the precision spin box gets a range of 0 to 6. setEditorData
 * records the editor's starting state through NumberEditing and setModelData consults it, so an
 * editor that opened on a cut or clamped value and closed untouched leaves the stored value alone.
 */
#include "AnalytesTableDelegate.h"

#include "NumberEditing.h"
#include "RenameAnalytesTableModel.h"

#include <QLineEdit>
#include <QSpinBox>

AnalytesTableDelegate::AnalytesTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *AnalytesTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors of other types, or in other columns, come back as the base class made them.
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (index.column() == RenameAnalytesTableModel::CurrentName)
            line->setMaxLength(RenameAnalytesTableModel::MAX_NAME_LENGTH);
        else if (index.column() == RenameAnalytesTableModel::Units)
            line->setMaxLength(RenameAnalytesTableModel::MAX_UNITS_LENGTH);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // The range is set before setEditorData fills the box, so a stored precision of 9 opens as
        // 6.
        if (index.column() == RenameAnalytesTableModel::Precision)
            spin->setRange(0, 6);
    }
    return editor;
}

void AnalytesTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // Marked after the base class has loaded the value, so the mark holds what the user saw on
    // opening.
    NumberEditing::markEditorStart(editor);
}

void AnalytesTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!NumberEditing::editorUnchanged(editor))
        QStyledItemDelegate::setModelData(editor, model, index);
}
