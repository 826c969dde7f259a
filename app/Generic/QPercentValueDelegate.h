#pragma once

#include <QStyledItemDelegate>

class QLocale;

// Fractions shown and edited as percentages: 0.125 shows as "12.500%" and
// edits as "12.5"; what is typed is written back divided by 100.
class QPercentValueDelegate : public QStyledItemDelegate
{
public:
    explicit QPercentValueDelegate(QObject *parent = nullptr);
    ~QPercentValueDelegate() override;

    void setDisplayFormatAndPrecision(char format, int precision);
    // The value in the display format without trailing zeros or point.
    QString editString(double value, const QLocale &locale) const;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Connected to the editor's editingFinished: commits and closes it.
    void commitAndCloseEditor();

private:
    char m_displayFormat = 'f';
    int m_displayPrecision = 3;
    const bool m_decorationOnRight = true;
};
