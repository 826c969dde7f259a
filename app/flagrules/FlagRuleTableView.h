#pragma once

#include "FlagDataRule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class AutoFlagSettingsTableModel;

namespace Ui {
class FlagRuleTableView;
}

// One data source's flag rules as an editable table with Add Rule, Remove
// Rule and Reset buttons. Holds the edited state until the settings dialog
// reads it.
class FlagRuleTableView : public QWidget
{
    Q_OBJECT

public:
    FlagRuleTableView(const QString &dataSource, const QStringList &parameters, QWidget *parent = nullptr);
    ~FlagRuleTableView() override;

    QList<FlagDataRule> getFlagDataRuleList() const;
    void setFlagDataRuleList(const QList<FlagDataRule> &rules);
    void setDefaultRuleList(const QList<FlagDataRule> &rules);

    QString getDataSource() const { return m_dataSource; }
    void setDataSource(const QString &dataSource) { m_dataSource = dataSource; }

    // The parameter names the picker offers, sorted.
    QStringList parameters() const { return m_parameters; }
    AutoFlagSettingsTableModel *model() const { return m_model; }

    // The parameters whose limits are fractions shown as percentages.
    static QStringList percentageParameters();
    // The comparison symbols the Rule picker offers, in order.
    static QStringList comparisonSymbols();

private:
    void addRule();
    void removeRule();

    Ui::FlagRuleTableView *m_ui;
    AutoFlagSettingsTableModel *m_model;
    QStringList m_parameters;
    QString m_dataSource;
};
