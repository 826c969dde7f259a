#pragma once

#include "FlagDataRule.h"

#include <QAbstractTableModel>
#include <QList>

// One data source's flag rules as a four-column table (Active, Parameter,
// Rule, Limit), with the default list that Reset restores. Owned by the
// table view that shows it.
class AutoFlagSettingsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ActiveColumn = 0,
        ParameterColumn = 1,
        RuleColumn = 2,
        LimitColumn = 3,
        ColumnCount = 4
    };

    explicit AutoFlagSettingsTableModel(QObject *parent = nullptr);
    ~AutoFlagSettingsTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // Inserts count default rules before row (row may equal the row count).
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes exactly the rows row .. row + count - 1, all of which must exist.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QList<FlagDataRule> ruleList() const { return m_rules; }
    QList<FlagDataRule> defaultRuleList() const { return m_defaultRules; }

public slots:
    void revertToDefault();
    void clear();
    void setRuleList(const QList<FlagDataRule> &rules);
    // The visible rows do not change.
    void setDefaultRuleList(const QList<FlagDataRule> &rules);

private:
    bool isValidCell(const QModelIndex &index) const;

    QList<FlagDataRule> m_rules;
    QList<FlagDataRule> m_defaultRules;
};
