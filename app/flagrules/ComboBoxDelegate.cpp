/*
 * Supplies a non-editable combo box of fixed texts as a cell editor: it opens on the cell's
 * current EditRole text and writes the chosen text back as EditRole.
 */
#include "ComboBoxDelegate.h"

#include <QComboBox>

ComboBoxDelegate::ComboBoxDelegate(const QStringList &items, QObject *parent)
    : QItemDelegate(parent)
    , m_items(items)
{
}

ComboBoxDelegate::~ComboBoxDelegate() = default;

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(false);
    box->addItems(m_items);
    return box;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    // The match is exact and case-sensitive; text that is not in the list gives index -1, leaving
    // the box with no current item and empty text.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || !model)
        return;
    model->setData(index, box->currentText(), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}
