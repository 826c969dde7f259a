#pragma once

#include <QStyledItemDelegate>

// The standard editor with line edits limited to 100 characters.
class MaxCharacterLimitDelegate : public QStyledItemDelegate
{
public:
    explicit MaxCharacterLimitDelegate(QObject *parent = nullptr);
    ~MaxCharacterLimitDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
