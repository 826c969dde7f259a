#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStyledItemDelegate>

class CTest;

// Edits a standard-group cell with a combo box of the cell's own group and
// the standard groups the experiment does not use yet; a pick commits at
// once. A Qt child of its view.
class StandardGroupPickerDelegate : public QStyledItemDelegate
{
public:
    StandardGroupPickerDelegate(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~StandardGroupPickerDelegate() override;

    // The given name, then the standard groups still free in the experiment.
    QList<QString> availableStandardNames(const QString &currentName) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // For the editor that sent the signal: commitData, then closeEditor.
    void commitAndClose();

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
};
