/*
 * Declares a delegate whose editor is a drop-down of the texts given at construction, which it
 * keeps for its whole life.
 */
#pragma once

#include <QItemDelegate>
#include <QStringList>

// Edits a cell by picking one of a fixed list of texts.
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // The list is copied here, and items() returns it unchanged.
    explicit ComboBoxDelegate(const QStringList &items, QObject *parent = nullptr);
    ~ComboBoxDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QStringList items() const { return m_items; }

private:
    QStringList m_items;
};
