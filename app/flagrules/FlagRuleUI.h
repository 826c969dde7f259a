#pragma once

#include "FlagDataRule.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class FlagRuleTableView;

namespace Ui {
class FlagRuleUI;
}

// The flag-rule editor page of the user settings: one rule table per data
// source, a selector of the visible table, and each source's parameters.
// Writes nothing itself; the settings dialog fills and reads it as a whole.
class FlagRuleUI : public QWidget
{
    Q_OBJECT

public:
    explicit FlagRuleUI(QWidget *parent = nullptr);
    ~FlagRuleUI() override;

    // Every table's rules under its data source, an empty list for a table
    // without rows, so that removing all of a source's rules is stored too.
    QMap<QString, QList<FlagDataRule>> getRules() const;
    // Tables not named in the map keep their rows; unknown names are ignored.
    void setRules(const QMap<QString, QList<FlagDataRule>> &rules);
    void setDefaultRules(const QMap<QString, QList<FlagDataRule>> &rules);
    QMap<QString, QList<FlagDataRule>> getDefaultRules() const { return m_defaultRules; }

    void addNewRuleView(QString dataSource, QStringList parameters, QWidget *parent);

    // The table shown for a data source, null when there is none.
    FlagRuleTableView *table(const QString &dataSource) const { return m_tables.value(dataSource); }

public slots:
    // Asks for a name and comma-separated parameters and adds a table.
    void addRuleSet();

private:
    Ui::FlagRuleUI *m_ui;
    QMap<QString, FlagRuleTableView *> m_tables;
    QMap<QString, QList<FlagDataRule>> m_defaultRules;
};
