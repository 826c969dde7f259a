/*
 * Sets up the flag-rule editor for one data source: a table over its own
 * AutoFlagSettingsTableModel, with a check box for Active, pickers for Parameter and Rule, and a
 * limit delegate told which parameters are percentages. Add appends a default rule, Remove deletes
 * the current row, and Reset restores the model's default list. The rule lists pass straight
 * through to and from the model.
 */
#include "FlagRuleTableView.h"
#include "ui_FlagRuleTableView.h"

#include "AutoFlagSettingsTableModel.h"
#include "CheckBoxDelegate.h"
#include "ComboBoxDelegate.h"
#include "FlagRuleValueDelegate.h"

#include <QHeaderView>
#include <algorithm>

FlagRuleTableView::FlagRuleTableView(const QString &dataSource, const QStringList &parameters, QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FlagRuleTableView)
    , m_parameters(parameters)
    , m_dataSource(dataSource)
{
    // QString's own order: by UTF-16 code unit, so "RP/sec" precedes "Recovery".
    std::sort(m_parameters.begin(), m_parameters.end());

    m_ui->setupUi(this);

    // Parented to the widget, so it is deleted along with it.
    m_model = new AutoFlagSettingsTableModel(this);
    m_ui->tableView->setModel(m_model);
    m_ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *limitDelegate = new FlagRuleValueDelegate(this);
    limitDelegate->setPercentageColumns(percentageParameters());
    m_ui->tableView->setItemDelegateForColumn(AutoFlagSettingsTableModel::ActiveColumn, new CheckBoxDelegate(this));
    m_ui->tableView->setItemDelegateForColumn(AutoFlagSettingsTableModel::ParameterColumn,
                                              new ComboBoxDelegate(m_parameters, this));
    // These symbols match the ones FlagDataRule produces, so a picked symbol maps back to its
    // comparison type through setComparisonLiteral.
    m_ui->tableView->setItemDelegateForColumn(AutoFlagSettingsTableModel::RuleColumn,
                                              new ComboBoxDelegate(comparisonSymbols(), this));
    m_ui->tableView->setItemDelegateForColumn(AutoFlagSettingsTableModel::LimitColumn, limitDelegate);

    connect(m_ui->addButton, &QPushButton::clicked, this, &FlagRuleTableView::addRule);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &FlagRuleTableView::removeRule);
    connect(m_ui->resetButton, &QPushButton::clicked, m_model, &AutoFlagSettingsTableModel::revertToDefault);
}

FlagRuleTableView::~FlagRuleTableView()
{
    // m_ui is not a QObject child, so it must be deleted by hand.
    delete m_ui;
}

QStringList FlagRuleTableView::percentageParameters()
{
    return {QStringLiteral("Result CV"), QStringLiteral("Recovery"), QStringLiteral("Response CV"),
            QStringLiteral("MFI CV")};
}

QStringList FlagRuleTableView::comparisonSymbols()
{
    return {QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
            QStringLiteral("="), QStringLiteral("\u2260")};
}

QList<FlagDataRule> FlagRuleTableView::getFlagDataRuleList() const
{
    return m_model->ruleList();
}

void FlagRuleTableView::setFlagDataRuleList(const QList<FlagDataRule> &rules)
{
    m_model->setRuleList(rules);
}

void FlagRuleTableView::setDefaultRuleList(const QList<FlagDataRule> &rules)
{
    m_model->setDefaultRuleList(rules);
}

void FlagRuleTableView::addRule()
{
    // Appends one default-constructed rule at the end of the table.
    m_model->insertRows(m_model->rowCount(), 1);
}

void FlagRuleTableView::removeRule()
{
    const QModelIndex current = m_ui->tableView->currentIndex();
    // With no current cell, nothing is removed.
    if (current.isValid())
        m_model->removeRows(current.row(), 1);
}
