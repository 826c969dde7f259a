#pragma once

#include <QStyledItemDelegate>

// Shows a CWellLocation value as its well id ("B7"); the standard editor with
// line edits limited to 100 characters and spin boxes at 3 decimals.
class QWellLocationRenderingDelegate : public QStyledItemDelegate
{
public:
    explicit QWellLocationRenderingDelegate(QObject *parent = nullptr);
    ~QWellLocationRenderingDelegate() override;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
