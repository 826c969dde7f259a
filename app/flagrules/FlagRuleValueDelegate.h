#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class DecimalNumberDelegate;
class QPercentValueDelegate;

// The Limit column of a flag rule table: a limit of a percentage parameter
// is shown and edited as a percentage, any other as a plain number. The
// choice follows the row's current parameter at every call; a stored limit
// is never converted.
class FlagRuleValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FlagRuleValueDelegate(QObject *parent = nullptr);
    ~FlagRuleValueDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The parameter of the index's row.
    QString getColumnName(const QModelIndex &index) const;

    QStringList getDecimalColumns() const { return m_decimalColumns; }
    void setDecimalColumns(const QStringList &columns) { m_decimalColumns = columns; }
    QStringList getPercentageColumns() const { return m_percentageColumns; }
    void setPercentageColumns(const QStringList &columns) { m_percentageColumns = columns; }

protected:
    // Only the text: the rest of the option stays as the view gave it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QStyledItemDelegate *delegateFor(const QModelIndex &index) const;

    QStringList m_decimalColumns;
    QStringList m_percentageColumns;
    DecimalNumberDelegate *m_decimalDelegate;
    QPercentValueDelegate *m_percentDelegate;
};
