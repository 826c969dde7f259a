#pragma once

#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

// Edits a colour cell (the colour in the curve-colour role) with a
// ColorPickerWidget offering the colours set here. A chosen colour is
// committed at once, in the edit role, and the editor closed; the model
// turns it into a command. A Qt child of its view.
class ColorPickerDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ColorPickerDelegate(QObject *parent = nullptr);
    ~ColorPickerDelegate() override;

    // For editors made from now on.
    void setColorOptions(const QList<QColor> &colors);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

public slots:
    // For the editor that sent the signal: commitData, then closeEditor.
    void commitAndClose();

private:
    QList<QColor> m_colors;
};
