/*
 * Builds the flag-rule settings page, with one FlagRuleTableView per data source stacked in a
 * QStackedWidget and a combo box choosing the visible page. The constructor makes three built-in
 * sources with fixed parameter lists, and addRuleSet lets the user add more while the page is up.
 * m_tables maps each source name to its view, and getRules, setRules, setDefaultRules and table()
 * reach the views only through it. The combo box and the stack are both only ever appended to, in
 * the same order, so an index in one names the same source in the other.
 */
#include "FlagRuleUI.h"
#include "ui_FlagRuleUI.h"

#include "FlagRuleTableView.h"
#include "UserPrompts.h"

#include <QInputDialog>

namespace {

// Asks for one line of text; a cancelled or empty answer gives an empty text.
QString askText(QWidget *parent, const QString &title, const QString &label, const QString &proposed)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(proposed);
    // Goes through the UserPrompts seam rather than calling dialog.exec() itself, as the progress
    // dialog does. A rejected dialog returns an empty text before textValue() is read.
    if (UserPrompts::instance()->exec(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

} // namespace

FlagRuleUI::FlagRuleUI(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FlagRuleUI)
{
    m_ui->setupUi(this);

    // Each entry pairs a data source name with the parameters its rules can test. The list order
    // fixes both the stack page and the combo index of each source.
    const QList<QPair<QString, QStringList>> sources = {
        {QStringLiteral("Luminex"),
         {QStringLiteral("Count"), QStringLiteral("MFI"), QStringLiteral("Recovery"), QStringLiteral("Result CV"),
          QStringLiteral("MFI CV")}},
        {QStringLiteral("Vordane"),
         {QStringLiteral("Response"), QStringLiteral("Recovery"), QStringLiteral("Result CV"),
          QStringLiteral("Response CV"), QStringLiteral("Noise"), QStringLiteral("Defects"),
          QStringLiteral("Defect Bins"), QStringLiteral("Defect Score"), QStringLiteral("RP/sec"),
          QStringLiteral("SNR"), QStringLiteral("Temp."), QStringLiteral("Avg Ph/RE"), QStringLiteral("Focus Inner"),
          QStringLiteral("Focus Outer"), QStringLiteral("Focus Peaks"), QStringLiteral("Noise StdDev"),
          QStringLiteral("Scan Time (sec)"), QStringLiteral("TP/sec")}},
        {QStringLiteral("Generic"),
         {QStringLiteral("Response"), QStringLiteral("Recovery"), QStringLiteral("Result CV"),
          QStringLiteral("Response CV")}},
    };
    for (const auto &source : sources)
        addNewRuleView(source.first, source.second, m_ui->stackedWidget);
    for (const auto &source : sources)
        m_ui->ruleBox->addItem(source.first);

    // The connection is made only after both are filled, so adding the items switches no page.
    // From then on, choosing item i shows page i.
    connect(m_ui->ruleBox, &QComboBox::currentIndexChanged, m_ui->stackedWidget, &QStackedWidget::setCurrentIndex);
}

FlagRuleUI::~FlagRuleUI()
{
    // Only the generated form object is deleted by hand. The widgets setupUi made are children of
    // this page and go with it.
    delete m_ui;
}

QMap<QString, QList<FlagDataRule>> FlagRuleUI::getRules() const
{
    QMap<QString, QList<FlagDataRule>> rules;
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it)
        rules.insert(it.key(), it.value()->getFlagDataRuleList());
    return rules;
}

void FlagRuleUI::setRules(const QMap<QString, QList<FlagDataRule>> &rules)
{
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        if (FlagRuleTableView *view = m_tables.value(it.key()))
            view->setFlagDataRuleList(it.value());
    }
}

void FlagRuleUI::setDefaultRules(const QMap<QString, QList<FlagDataRule>> &rules)
{
    // The whole map is kept, names without a table included, so getDefaultRules() returns exactly
    // what was set. Only the sources that have a table get their defaults.
    m_defaultRules = rules;
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        if (FlagRuleTableView *view = m_tables.value(it.key()))
            view->setDefaultRuleList(it.value());
    }
}

void FlagRuleUI::addNewRuleView(QString dataSource, QStringList parameters, QWidget *parent)
{
    auto *view = new FlagRuleTableView(dataSource, parameters, parent);
    m_ui->stackedWidget->addWidget(view);
    // The stack owns the view. The map keeps a plain pointer under the source name for the
    // lookups.
    m_tables.insert(dataSource, view);
}

void FlagRuleUI::addRuleSet()
{
    const QString name = askText(this, tr("Add Rule Set"), tr("Rule Set Name"), tr("Untitled Rule"));
    if (name.isEmpty())
        return;
    const QString parameterText = askText(this, tr("Add Parameters"), tr("Add parameters seperated by a comma"),
                                          QString());
    if (parameterText.isEmpty())
        return;
    // The text is not trimmed, and empty parts are kept: "a, b,,c" gives the four parameters "a",
    // " b", "" and "c".
    const QStringList parameters = parameterText.split(QLatin1Char(','), Qt::KeepEmptyParts);

    // The item goes in before the page. Both are appended, so index i still matches page i.
    m_ui->ruleBox->addItem(name);
    addNewRuleView(name, parameters, m_ui->stackedWidget);
}
