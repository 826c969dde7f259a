#pragma once

#include <QStyledItemDelegate>

// The standard editor with line edits limited to 100 characters. A longer
// text from a file shows cut in the editor, so an editor closed as it opened
// writes nothing.
class MaxCharacterLimitDelegate : public QStyledItemDelegate
{
public:
    explicit MaxCharacterLimitDelegate(QObject *parent = nullptr);
    ~MaxCharacterLimitDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
