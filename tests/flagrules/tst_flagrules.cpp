/*
 * Exercises the flag-rule editing stack with Qt Test at three levels: the
 * AutoFlagSettingsTableModel on its own, the delegates that draw and edit its Parameter, Rule and
 * Limit cells, and the widgets built on them. Those widgets are FlagRuleTableView, a QTableView
 * with add, remove and reset buttons, and FlagRuleUI, which keeps one such table per data source
 * behind a selector combo box. Model tests call setData, insertRows and removeRows directly and
 * watch signals with QSignalSpy, often under QAbstractItemModelTester. Widget tests show a window,
 * move the table's current cell so an editor opens there, then type keys or click buttons. The
 * addRuleSet test queues ScriptedPrompts answers before the call, so its modal input dialogs are
 * answered without a user.
 */
#include "AutoFlagSettingsTableModel.h"
#include "ComboBoxDelegate.h"
#include "FlagDataRule.h"
#include "FlagRuleTableView.h"
#include "FlagRuleUI.h"
#include "FlagRuleValueDelegate.h"
#include "QuorinResources.h"
#include "ScriptedPrompts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The not-equal sign U+2260, which the rule picker lists last and the model accepts as a symbol;
// one constant keeps data rows and expected item lists on the same string.
const QString NOT_EQUAL = QStringLiteral("\u2260");

// Fixture of three rules with distinct labels, comparisons and active states (first and third on,
// second off); tests slice it with mid(), e.g. mid(0, 1) is only Count < 35 and mid(2) only Noise
// >= 5.
QList<FlagDataRule> threeRules()
{
    return {FlagDataRule(QStringLiteral("Count"), FlagDataRule::LessThan, 35, true),
            FlagDataRule(QStringLiteral("Result CV"), FlagDataRule::GreaterThan, 0.2, false),
            FlagDataRule(QStringLiteral("Noise"), FlagDataRule::GreaterThanOrEqual, 5, true)};
}

// Reduces a rule list to its parameter labels in order, so insertions and removals can be checked
// as one QStringList.
QStringList labels(const QList<FlagDataRule> &rules)
{
    QStringList result;
    for (const FlagDataRule &rule : rules)
        result << rule.columnLabel();
    return result;
}

// Exposes the display text that the view gets for a cell.
class LimitTextProbe : public FlagRuleValueDelegate
{
public:
    // Runs the delegate's own initStyleOption on a fresh option with the C locale fixed, so the
    // text does not depend on the machine's locale; option.text is what the view would paint, e.g.
    // "20%" for a Result CV limit of 0.2.
    QString text(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.locale = QLocale::c();
        initStyleOption(&option, index);
        return option.text;
    }
};

// Finds the inner table by its object name; returns null when no child is named tableView, and
// callers dereference the result.
QTableView *tableOf(FlagRuleTableView *view)
{
    return view->findChild<QTableView *>(QStringLiteral("tableView"));
}

// Looks up a push button by object name anywhere below parent, such as addButton, removeButton or
// resetButton.
QPushButton *button(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Copies every item text of a combo box in index order, so a picker's contents compare as one
// list.
QStringList comboItems(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Copies the double's eight bytes into an integer. QCOMPARE on doubles tolerates tiny differences,
// so comparing these bit patterns is what proves a limit came back to the last bit.
quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Qt Test class: each private slot is one test, and a slot named X_data supplies rows that QFETCH
// reads in X, which then runs once per row.
class tst_FlagRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Model
    void modelUnderTester();
    void flagsAlignmentAndHeaders();
    void unchangedValueIsNoChange();
    void checkStateSwitchesRuleOn();
    void comparisonFromSymbol_data();
    void comparisonFromSymbol();
    void insertRows_data();
    void insertRows();
    void removeRows_data();
    void removeRows();
    void defaultListIsSeparate();

    // Delegates
    void limitFollowsParameter();
    void percentLimitEditsAsPercent();
    void limitEditorClosedUnchanged_data();
    void limitEditorClosedUnchanged();
    void comboStartsWithoutUnknownText();

    // Table view and page
    void pickers_data();
    void pickers();
    void addRemoveResetByClicks();
    void activeToggledByClick();
    void pageSelectorAndPartialSetRules();
    void getRulesReportsEmptyTables();
    void addRuleSet_data();
    void addRuleSet();
};

void tst_FlagRules::initTestCase()
{
    // Runs once before any test, ahead of the models and widgets that the tests build.
    initQuorinResources();
}

void tst_FlagRules::modelUnderTester()
{
    AutoFlagSettingsTableModel model;
    // Attached before any change, so each reset, insertion, removal and data change below is
    // checked for consistent signals and indexes; QtTest reporting turns a broken rule into a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRuleList(threeRules());
    model.insertRows(1, 2);
    model.removeRows(0, 1);
    model.setData(model.index(0, 3), 0.5);
    model.setDefaultRuleList(threeRules().mid(0, 1));
    model.revertToDefault();
    // clear empties the rows but the column count stays four, so columns do not depend on the
    // data.
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 4);
}

void tst_FlagRules::flagsAlignmentAndHeaders()
{
    AutoFlagSettingsTableModel model;
    model.setRuleList(threeRules());
    // Qt::ItemFlags sum: 49 is selectable, user-checkable and enabled (1 + 16 + 32), so the Active
    // column toggles by check box but is not editable.
    QCOMPARE(int(model.flags(model.index(0, 0))), 49);
    for (int column = 1; column < 4; ++column)
        QCOMPARE(int(model.flags(model.index(1, column))), 35);
    QCOMPARE(int(model.flags(QModelIndex())), 0);
    for (int column = 0; column < 4; ++column)
        QCOMPARE(model.data(model.index(2, column), Qt::TextAlignmentRole), QVariant(132));

    QStringList headers;
    for (int section = 0; section < 4; ++section)
        headers << model.headerData(section, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"Active", "Parameter", "Rule", "Limit"}));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // The headers are fixed: setHeaderData refuses, and the next line checks that the text stayed.
    QVERIFY(!model.setHeaderData(0, Qt::Horizontal, QStringLiteral("On")));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Active"));

    // Column 0 has only a check state; the others only values.
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // Check state 2 is Qt::Checked for the active Count rule; 0 is Qt::Unchecked for the inactive
    // Result CV rule.
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole), QVariant(2));
    QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole), QVariant(0));
    QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    // The Rule column reads as a symbol, not as an enum number: GreaterThanOrEqual gives ">=".
    QCOMPARE(model.data(model.index(2, 2), Qt::EditRole).toString(), QStringLiteral(">="));
    // The limit comes out as a double rather than formatted text, so formatting is left to the
    // delegate.
    QCOMPARE(model.data(model.index(0, 3), Qt::DisplayRole).metaType(), QMetaType::fromType<double>());
}

void tst_FlagRules::unchangedValueIsNoChange()
{
    AutoFlagSettingsTableModel model;
    model.setRuleList(threeRules());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Each value below equals what row 0 already holds (label Count, limit 35, checked), so
    // setData returns false and emits nothing.
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("Count")));
    QVERIFY(!model.setData(model.index(0, 3), 35.0));
    QVERIFY(!model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
    // A role that stores nothing reports no change either.
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("Noise"), Qt::ToolTipRole));
    QCOMPARE(changed.count(), 0);
    // The list still equals the fixture, so no field was touched.
    QCOMPARE(model.ruleList(), threeRules());
}

void tst_FlagRules::checkStateSwitchesRuleOn()
{
    AutoFlagSettingsTableModel model;
    model.setRuleList(threeRules());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 1 starts inactive; Qt::Checked (2) switches it on.
    QVERIFY(model.setData(model.index(1, 0), 2, Qt::CheckStateRole));
    QVERIFY(model.ruleList().at(1).isActive());
    QCOMPARE(changed.count(), 1);
    // dataChanged covers exactly the one cell and names only the check-state role, so views need
    // not refresh the rest of the row.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>({Qt::CheckStateRole}));

    // Checking a rule that is already active counts as no change: false and no second signal.
    QVERIFY(!model.setData(model.index(1, 0), 2, Qt::CheckStateRole));
    QCOMPARE(changed.count(), 1);

    // Qt::Unchecked (0) switches it back off.
    QVERIFY(model.setData(model.index(1, 0), 0, Qt::CheckStateRole));
    QVERIFY(!model.ruleList().at(1).isActive());
}

void tst_FlagRules::comparisonFromSymbol_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");

    // Each row pairs a picker symbol with the comparison type number and the descriptive name the
    // rule reports for it.
    QTest::newRow("not-equal") << NOT_EQUAL << 5 << "does not equal";
    QTest::newRow("greater-or-equal") << ">=" << 3 << "greater than or equal to";
    QTest::newRow("less") << "<" << 0 << "less than";
    QTest::newRow("equal") << "=" << 4 << "equal to";
}

void tst_FlagRules::comparisonFromSymbol()
{
    QFETCH(QString, symbol);
    QFETCH(int, type);
    QFETCH(QString, name);

    AutoFlagSettingsTableModel model;
    // Start from "<=" so that every symbol is a change.
    model.setRuleList({FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThanOrEqual, 0.7, true)});
    QVERIFY(model.setData(model.index(0, 2), symbol));
    const FlagDataRule rule = model.ruleList().at(0);
    QCOMPARE(int(rule.comparisonType()), type);
    QCOMPARE(rule.comparisonName(), name);
    // The symbol round-trips: reading the cell gives back exactly the string written.
    QCOMPARE(model.data(model.index(0, 2)).toString(), symbol);
}

void tst_FlagRules::insertRows_data()
{
    // Rows cover inserting into an empty list, at either end and two at once in the middle, plus
    // refused cases: a negative row, a row past the size and a count of zero.
    QTest::addColumn<int>("initialRows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("labelsAfter");

    // Label that every newly inserted row is expected to carry.
    const QString d = QStringLiteral("Recovery");
    QTest::newRow("empty-append") << 0 << 0 << 1 << true << QStringList({d});
    // Inserting at row == size appends: with 3 rules, row 3 puts the new rule at index 3.
    QTest::newRow("append-at-size") << 3 << 3 << 1 << true << QStringList({"Count", "Result CV", "Noise", d});
    QTest::newRow("before-first") << 3 << 0 << 1 << true << QStringList({d, "Count", "Result CV", "Noise"});
    QTest::newRow("count-2-middle") << 3 << 1 << 2 << true
                                    << QStringList({"Count", d, d, "Result CV", "Noise"});
    QTest::newRow("row-minus-1") << 3 << -1 << 1 << false << QStringList({"Count", "Result CV", "Noise"});
    // Row 4 on 3 rules would leave a gap, so it is refused; valid rows run from 0 to size.
    QTest::newRow("past-the-end") << 3 << 4 << 1 << false << QStringList({"Count", "Result CV", "Noise"});
    QTest::newRow("count-0") << 3 << 1 << 0 << false << QStringList({"Count", "Result CV", "Noise"});
}

void tst_FlagRules::insertRows()
{
    QFETCH(int, initialRows);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QFETCH(QStringList, labelsAfter);

    AutoFlagSettingsTableModel model;
    model.setRuleList(threeRules().mid(0, initialRows));
    // The model's default list is set to a different rule on purpose, so the loop below can tell
    // which default new rows copy.
    model.setDefaultRuleList({FlagDataRule(QStringLiteral("Count"), FlagDataRule::EqualTo, 1, false)});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    QCOMPARE(model.insertRows(row, count), accepted);
    QCOMPARE(labels(model.ruleList()), labelsAfter);
    if (!accepted) {
        QCOMPARE(inserted.count(), 0);
        return;
    }
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries (parent, first, last): for count-2-middle, row 1 and count 2 give first
    // 1 and last 2.
    QCOMPARE(inserted.at(0).at(1).toInt(), row);
    QCOMPARE(inserted.at(0).at(2).toInt(), row + count - 1);
    // The added rules are the rule's own default, not the model's defaults.
    for (int i = row; i < row + count; ++i) {
        const FlagDataRule added = model.ruleList().at(i);
        QCOMPARE(added, FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThan, 0.7, true));
        QCOMPARE(model.data(model.index(i, 2)).toString(), QStringLiteral("<"));
        QCOMPARE(model.data(model.index(i, 0), Qt::CheckStateRole), QVariant(2));
    }
}

void tst_FlagRules::removeRows_data()
{
    QTest::addColumn<int>("initialRows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("labelsAfter");

    // Removal is accepted only when row >= 0, count >= 1 and row + count <= size; count-past-end
    // asks for rows 2 and 3 of three and is refused whole, not clipped.
    QTest::newRow("empty") << 0 << 0 << 1 << false << QStringList();
    QTest::newRow("first") << 3 << 0 << 1 << true << QStringList({"Result CV", "Noise"});
    QTest::newRow("last") << 3 << 2 << 1 << true << QStringList({"Count", "Result CV"});
    QTest::newRow("count-2") << 3 << 1 << 2 << true << QStringList({"Count"});
    QTest::newRow("all") << 3 << 0 << 3 << true << QStringList();
    QTest::newRow("row-minus-1") << 3 << -1 << 1 << false << QStringList({"Count", "Result CV", "Noise"});
    QTest::newRow("row-at-size") << 3 << 3 << 1 << false << QStringList({"Count", "Result CV", "Noise"});
    QTest::newRow("count-past-end") << 3 << 2 << 2 << false << QStringList({"Count", "Result CV", "Noise"});
    QTest::newRow("count-0") << 3 << 1 << 0 << false << QStringList({"Count", "Result CV", "Noise"});
}

void tst_FlagRules::removeRows()
{
    QFETCH(int, initialRows);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QFETCH(QStringList, labelsAfter);

    AutoFlagSettingsTableModel model;
    model.setRuleList(threeRules().mid(0, initialRows));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QCOMPARE(model.removeRows(row, count), accepted);
    QCOMPARE(labels(model.ruleList()), labelsAfter);
    if (!accepted) {
        QCOMPARE(removed.count(), 0);
        return;
    }
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), row);
    // For count-2, first 1 and last 2 are reported, and only Count remains.
    QCOMPARE(removed.at(0).at(2).toInt(), row + count - 1);
}

void tst_FlagRules::defaultListIsSeparate()
{
    AutoFlagSettingsTableModel model;
    model.setRuleList(threeRules());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Setting defaults neither resets the model nor changes the list being edited.
    model.setDefaultRuleList(threeRules().mid(2));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(model.ruleList(), threeRules());
    QCOMPARE(model.defaultRuleList(), threeRules().mid(2));

    // revertToDefault copies the defaults in as a single model reset, not row by row.
    model.revertToDefault();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.ruleList(), threeRules().mid(2));

    // An empty default list reverts to zero rows.
    model.setDefaultRuleList({});
    model.revertToDefault();
    QCOMPARE(model.rowCount(), 0);
}

void tst_FlagRules::limitFollowsParameter()
{
    // The view takes a data source name and the parameters its picker offers.
    FlagRuleTableView view(QStringLiteral("Luminex"), {QStringLiteral("Count"), QStringLiteral("Result CV")});
    view.setFlagDataRuleList({FlagDataRule(QStringLiteral("Result CV"), FlagDataRule::GreaterThan, 0.2, true)});
    AutoFlagSettingsTableModel *model = view.model();

    // The value delegate must sit on column 3; if another delegate is installed there the cast
    // gives null and the test stops.
    auto *installed = qobject_cast<FlagRuleValueDelegate *>(tableOf(&view)->itemDelegateForColumn(3));
    QVERIFY(installed);
    // The percentage list is not the picker's list: it also names parameters this Luminex picker
    // lacks.
    QCOMPARE(installed->getPercentageColumns(),
             QStringList({"Result CV", "Recovery", "Response CV", "MFI CV"}));
    QVERIFY(installed->getDecimalColumns().isEmpty());

    // A standalone delegate given the same percentage list, so its text() shows what the installed
    // delegate would draw.
    LimitTextProbe probe;
    probe.setPercentageColumns(installed->getPercentageColumns());
    const QModelIndex limit = model->index(0, 3);
    // The limit cell resolves to its own row's parameter label, which decides the format.
    QCOMPARE(probe.getColumnName(limit), QStringLiteral("Result CV"));
    QCOMPARE(probe.text(limit), QStringLiteral("20%"));

    // Switching the parameter to Count, not a percentage column, changes only the display: 0.2 now
    // shows as a plain number.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("Count")));
    QCOMPARE(probe.text(limit), QStringLiteral("0.2"));
    // The stored limit is never converted.
    QCOMPARE(model->ruleList().at(0).targetVal(), 0.2);

    // "Recovery" 0.7 of the added default rule reads as a percentage again.
    model->insertRows(1, 1);
    // Row 1 gets a Recovery rule with 0.7, and 0.7 x 100 displays as 70%.
    QCOMPARE(probe.text(model->index(1, 3)), QStringLiteral("70%"));
}

void tst_FlagRules::percentLimitEditsAsPercent()
{
    FlagRuleTableView view(QStringLiteral("Generic"), {QStringLiteral("Recovery"), QStringLiteral("Response")});
    view.setFlagDataRuleList({FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThan, 0.125, true),
                              FlagDataRule(QStringLiteral("Response"), FlagDataRule::GreaterThan, 1500, true)});
    view.show();
    // Waits until the view is on screen before moving the current cell.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableView *table = tableOf(&view);

    // Percentage: the editor holds the value times 100, the model gets the
    // entered number divided by 100.
    const QModelIndex percent = view.model()->index(0, 3);
    // Making the cell current opens its editor, which indexWidget then returns.
    table->setCurrentIndex(percent);
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(percent));
    QVERIFY(editor);
    // 0.125 x 100 = 12.5 in the line edit.
    QCOMPARE(editor->text(), QStringLiteral("12.5"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("35"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits a Return from the event loop.
    QCoreApplication::processEvents();
    // 35 typed becomes 35 / 100; QCOMPARE's fuzzy double compare accepts 0.35 even if the division
    // leaves a last-bit difference.
    QCOMPARE(view.getFlagDataRuleList().at(0).targetVal(), 0.35);

    // Plain number: the standard editor of a double, the number as it is.
    const QModelIndex plain = view.model()->index(1, 3);
    table->setCurrentIndex(plain);
    QWidget *plainEditor = table->indexWidget(plain);
    QVERIFY(plainEditor);
    // Response is not a percentage column, so the editor is a QDoubleSpinBox holding 1500 exactly
    // as stored.
    QVERIFY(qobject_cast<QDoubleSpinBox *>(plainEditor));
    QCOMPARE(plainEditor->property("value").toDouble(), 1500.0);
}

void tst_FlagRules::limitEditorClosedUnchanged_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("ending"); // "Return", "focus" (another widget) or "Tab" (the next cell)
    QTest::addColumn<QString>("typed");  // empty: closed as it opened
    QTest::addColumn<double>("written");

    // Limits with more digits than their editors show: a percentage edits
    // at six significant digits, a plain number in a two-decimal spin box.
    for (const char *ending : {"Return", "focus", "Tab"}) {
        // The percentage limit of Recovery gives 10.528564453125 when multiplied by 100, more than
        // six significant digits; the Count limit 21.2962963 has more than two decimals. Neither
        // may come back rounded.
        QTest::newRow(qPrintable(QStringLiteral("percentage, %1").arg(QLatin1String(ending))))
            << "Recovery" << 0.10528564453125 << ending << "" << 0.10528564453125;
        QTest::newRow(qPrintable(QStringLiteral("plain number, %1").arg(QLatin1String(ending))))
            << "Count" << 21.2962963 << ending << "" << 21.2962963;
    }
    // Typed rows use Return and a click elsewhere: 35 typed as a percentage is written 0.35, while
    // 12.5 as a plain number stays 12.5.
    for (const char *ending : {"Return", "focus"}) {
        QTest::newRow(qPrintable(QStringLiteral("percentage typed, %1").arg(QLatin1String(ending))))
            << "Recovery" << 0.10528564453125 << ending << "35" << 0.35;
        QTest::newRow(qPrintable(QStringLiteral("plain number typed, %1").arg(QLatin1String(ending))))
            << "Count" << 21.2962963 << ending << "12.5" << 12.5;
    }
}

// The table opens an editor on every cell the user moves to; one closed
// without typing leaves the limit to the last bit and reports no change.
void tst_FlagRules::limitEditorClosedUnchanged()
{
    QFETCH(QString, parameter);
    QFETCH(double, limit);
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    QFETCH(double, written);

    QWidget window;
    // The layout holds the view and a separate line edit; clicking that line edit pulls focus
    // away, which is the "focus" way of closing the editor.
    auto *layout = new QVBoxLayout(&window);
    auto *view = new FlagRuleTableView(QStringLiteral("Luminex"), {QStringLiteral("Count"), QStringLiteral("Recovery")});
    auto *elsewhere = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(elsewhere);
    // A second row gives Tab a next cell to move to, and is checked at the end to be untouched.
    const FlagDataRule second(QStringLiteral("MFI"), FlagDataRule::GreaterThan, 1500, true);
    view->setFlagDataRuleList({FlagDataRule(parameter, FlagDataRule::LessThan, limit, true), second});
    window.show();
    // Key clicks and focus changes only reach widgets of the active window, so the window is made
    // active and waited for.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTableView *table = tableOf(view);
    QSignalSpy changes(view->model(), &QAbstractItemModel::dataChanged);

    const QModelIndex cell = view->model()->index(0, 3);
    table->setFocus();
    table->setCurrentIndex(cell);
    QWidget *editor = table->indexWidget(cell);
    QVERIFY(editor);
    // Focus may rest inside the editor rather than on it, as with the line edit inside a spin box.
    QVERIFY(editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()));
    // Reads the editor's user property (text or value) only to report it in the failure message.
    const QVariant shown = editor->property(editor->metaObject()->userProperty().name());
    if (!typed.isEmpty()) {
        // Selecting all first makes the typed text replace what the editor showed.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        else
            qobject_cast<QDoubleSpinBox *>(editor)->selectAll();
        // Keys go to whatever holds focus, which may be a child of the editor.
        QTest::keyClicks(QApplication::focusWidget(), typed);
    }
    if (ending == QLatin1String("Return"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else if (ending == QLatin1String("Tab"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    else
        QTest::mouseClick(elsewhere, Qt::LeftButton);
    // Waits until the editor is gone however it was closed; processEvents then lets any queued
    // commit run.
    QTRY_VERIFY(!table->indexWidget(cell));
    QCoreApplication::processEvents();

    const double stored = view->getFlagDataRuleList().at(0).targetVal();
    // Bit-for-bit check of the stored limit; on failure the message prints the editor's text and
    // the stored value to 17 significant digits, enough to tell any two doubles apart.
    QVERIFY2(bitsOf(stored) == bitsOf(written),
             qPrintable(QStringLiteral("editor showed %1, stored %2").arg(shown.toString()).arg(stored, 0, 'g', 17)));
    // An editor closed without typing must emit no dataChanged at all; a typed one exactly once.
    QCOMPARE(changes.count(), typed.isEmpty() ? 0 : 1);
    QCOMPARE(view->getFlagDataRuleList().at(1), second);
}

void tst_FlagRules::comboStartsWithoutUnknownText()
{
    AutoFlagSettingsTableModel model;
    model.setRuleList({FlagDataRule(QStringLiteral("recovery"), FlagDataRule::LessThan, 0.7, true)});
    ComboBoxDelegate delegate({QStringLiteral("Count"), QStringLiteral("Recovery")});
    QWidget parent;
    // createEditor is called directly; unique_ptr deletes the editor if a check returns early.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(box);
    // A non-editable combo box only lets the user choose listed parameters.
    QVERIFY(!box->isEditable());
    delegate.setEditorData(box, model.index(0, 1));
    // The match is case-sensitive: "recovery" is not "Recovery".
    QCOMPARE(box->currentIndex(), -1);

    // Choosing index 1 and writing back stores the picker's exact text "Recovery".
    box->setCurrentIndex(1);
    delegate.setModelData(box, &model, model.index(0, 1));
    QCOMPARE(model.ruleList().at(0).columnLabel(), QStringLiteral("Recovery"));
    editor.release();
}

void tst_FlagRules::pickers_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("parameters");

    // Expected picker lists are sorted, capitals before small letters, e.g. "SNR" before "Scan
    // Time (sec)".
    QTest::newRow("Luminex") << "Luminex" << QStringList({"Count", "MFI", "MFI CV", "Recovery", "Result CV"});
    QTest::newRow("Vordane") << "Vordane"
                             << QStringList({"Avg Ph/RE", "Defect Bins", "Defect Score", "Defects", "Focus Inner",
                                             "Focus Outer", "Focus Peaks", "Noise", "Noise StdDev", "RP/sec",
                                             "Recovery", "Response", "Response CV", "Result CV", "SNR",
                                             "Scan Time (sec)", "TP/sec", "Temp."});
    QTest::newRow("Generic") << "Generic" << QStringList({"Recovery", "Response", "Response CV", "Result CV"});
}

void tst_FlagRules::pickers()
{
    QFETCH(QString, source);
    QFETCH(QStringList, parameters);

    FlagRuleUI page;
    // table(name) returns that source's view, or null for a name with no table.
    FlagRuleTableView *view = page.table(source);
    QVERIFY(view);
    QCOMPARE(view->getDataSource(), source);
    // One default-constructed rule, whose Recovery label must be among each picker's items.
    view->setFlagDataRuleList({FlagDataRule()});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *selector = page.findChild<QComboBox *>(QStringLiteral("ruleBox"));
    // Brings this source's table to the front of the stack so its editors open on a visible table.
    selector->setCurrentText(source);

    QTableView *table = tableOf(view);
    const QModelIndex parameter = view->model()->index(0, 1);
    table->setCurrentIndex(parameter);
    auto *parameterBox = qobject_cast<QComboBox *>(table->indexWidget(parameter));
    QVERIFY(parameterBox);
    QCOMPARE(comboItems(parameterBox), parameters);
    // The picker opens on the row's current label.
    QCOMPARE(parameterBox->currentText(), QStringLiteral("Recovery"));

    const QModelIndex rule = view->model()->index(0, 2);
    table->setCurrentIndex(rule);
    auto *ruleBox = qobject_cast<QComboBox *>(table->indexWidget(rule));
    QVERIFY(ruleBox);
    QCOMPARE(comboItems(ruleBox), QStringList({"<", "<=", ">", ">=", "=", NOT_EQUAL}));
    // The default rule's comparison sits at index 0, "<".
    QCOMPARE(ruleBox->currentIndex(), 0);

    // Choosing an item and moving on writes it to the rule.
    ruleBox->setCurrentIndex(5);
    table->setCurrentIndex(view->model()->index(0, 0));
    QCOMPARE(int(view->getFlagDataRuleList().at(0).comparisonType()), 5);
}

void tst_FlagRules::addRemoveResetByClicks()
{
    FlagRuleTableView view(QStringLiteral("Luminex"), {QStringLiteral("Count")});
    // Defaults differ from the rules set next, so the reset at the end can be seen to use them.
    view.setDefaultRuleList(threeRules().mid(0, 1));
    view.setFlagDataRuleList(threeRules());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableView *table = tableOf(&view);

    // Add appends the rule's default, even though this picker has no
    // "Recovery".
    QTest::mouseClick(button(&view, "addButton"), Qt::LeftButton);
    // Appended at the end, after the three rules.
    QCOMPARE(labels(view.getFlagDataRuleList()), QStringList({"Count", "Result CV", "Noise", "Recovery"}));
    QCOMPARE(view.getFlagDataRuleList().last(), FlagDataRule());

    // Remove without a current cell does nothing.
    table->selectionModel()->clearCurrentIndex();
    QVERIFY(!table->currentIndex().isValid());
    QTest::mouseClick(button(&view, "removeButton"), Qt::LeftButton);
    QCOMPARE(view.getFlagDataRuleList().size(), 4);

    // With a current cell in row 2 it removes the third rule.
    table->setCurrentIndex(view.model()->index(2, 0));
    QTest::mouseClick(button(&view, "removeButton"), Qt::LeftButton);
    QCOMPARE(labels(view.getFlagDataRuleList()), QStringList({"Count", "Result CV", "Recovery"}));

    // Reset replaces the list with the view's defaults, dropping the added rule.
    QTest::mouseClick(button(&view, "resetButton"), Qt::LeftButton);
    QCOMPARE(view.getFlagDataRuleList(), threeRules().mid(0, 1));
}

void tst_FlagRules::activeToggledByClick()
{
    FlagRuleTableView view(QStringLiteral("Luminex"), {QStringLiteral("Count")});
    view.setFlagDataRuleList(threeRules());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableView *table = tableOf(&view);
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);

    // The box sits in the middle of the cell.
    const QPoint box = table->visualRect(view.model()->index(0, 0)).center();
    // A click on the check box toggles Count from active to inactive with one dataChanged; the
    // next click turns it back on.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box);
    QVERIFY(!view.getFlagDataRuleList().at(0).isActive());
    QCOMPARE(changed.count(), 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box);
    QVERIFY(view.getFlagDataRuleList().at(0).isActive());
    // The other rows are untouched by the clicks.
    QCOMPARE(view.getFlagDataRuleList().mid(1), threeRules().mid(1));
}

void tst_FlagRules::pageSelectorAndPartialSetRules()
{
    FlagRuleUI page;
    auto *selector = page.findChild<QComboBox *>(QStringLiteral("ruleBox"));
    auto *stack = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // The selector lists the sources in this order; index 2 is Generic, and the stack follows the
    // selector.
    QCOMPARE(comboItems(selector), QStringList({"Luminex", "Vordane", "Generic"}));
    QCOMPARE(stack->currentWidget(), page.table(QStringLiteral("Luminex")));
    QVERIFY(page.table(QStringLiteral("Luminex"))->getFlagDataRuleList().isEmpty());
    selector->setCurrentIndex(2);
    QCOMPARE(stack->currentWidget(), page.table(QStringLiteral("Generic")));

    // setRules replaces only the tables it names: the second call leaves Luminex and Vordane as
    // the first set them, and Unknown, having no table, is ignored rather than creating one.
    page.setRules({{QStringLiteral("Luminex"), threeRules()}, {QStringLiteral("Vordane"), threeRules().mid(1)}});
    page.setRules({{QStringLiteral("Generic"), threeRules().mid(2)}, {QStringLiteral("Unknown"), threeRules()}});
    QCOMPARE(page.table(QStringLiteral("Luminex"))->getFlagDataRuleList(), threeRules());
    QCOMPARE(page.table(QStringLiteral("Vordane"))->getFlagDataRuleList(), threeRules().mid(1));
    QCOMPARE(page.table(QStringLiteral("Generic"))->getFlagDataRuleList(), threeRules().mid(2));
    QVERIFY(!page.table(QStringLiteral("Unknown")));

    // Defaults: a table not named keeps the defaults it had; one that never
    // had any resets to empty.
    page.setDefaultRules({{QStringLiteral("Luminex"), threeRules().mid(0, 1)}});
    page.setDefaultRules({{QStringLiteral("Vordane"), threeRules().mid(0, 2)}});
    // getDefaultRules reports only the latest call's source, yet Luminex still resets to its
    // earlier defaults below.
    QCOMPARE(page.getDefaultRules().keys(), QStringList({"Vordane"}));
    // Setting defaults leaves the current rules as they were.
    QCOMPARE(page.table(QStringLiteral("Vordane"))->getFlagDataRuleList(), threeRules().mid(1));
    for (const char *source : {"Luminex", "Vordane", "Generic"})
        QTest::mouseClick(button(page.table(QString::fromLatin1(source)), "resetButton"), Qt::LeftButton);
    QCOMPARE(page.table(QStringLiteral("Luminex"))->getFlagDataRuleList(), threeRules().mid(0, 1));
    QCOMPARE(page.table(QStringLiteral("Vordane"))->getFlagDataRuleList(), threeRules().mid(0, 2));
    QVERIFY(page.table(QStringLiteral("Generic"))->getFlagDataRuleList().isEmpty());
}

void tst_FlagRules::getRulesReportsEmptyTables()
{
    FlagRuleUI page;
    QMap<QString, QList<FlagDataRule>> expected = {{QStringLiteral("Luminex"), threeRules()},
                                                   {QStringLiteral("Vordane"), {}},
                                                   {QStringLiteral("Generic"), threeRules().mid(1)}};
    page.setRules(expected);
    // Sources set to an empty list still appear in getRules, as empty entries.
    QCOMPARE(page.getRules(), expected);

    // Removing every rule of a table leaves its entry, as an empty list.
    FlagRuleTableView *generic = page.table(QStringLiteral("Generic"));
    QTableView *table = tableOf(generic);
    generic->show();
    // Removes row 0 until no rows remain, setting the current cell each time because removal needs
    // one.
    while (generic->model()->rowCount() > 0) {
        table->setCurrentIndex(generic->model()->index(0, 1));
        QTest::mouseClick(button(generic, "removeButton"), Qt::LeftButton);
    }
    expected[QStringLiteral("Generic")] = {};
    QCOMPARE(page.getRules(), expected);
    QVERIFY(page.getRules().contains(QStringLiteral("Generic")));
}

void tst_FlagRules::addRuleSet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("picker");

    // Parts keep their blanks; an empty part sorts first, a leading blank
    // before letters, capitals before small letters.
    QTest::newRow("blank-and-empty-parts") << "Custom" << "b, a,,C" << true << QStringList({"", " a", "C", "b"});
    // A null name stands for cancelling the first dialog; the parameters prompt is then never
    // shown.
    QTest::newRow("name-cancelled") << QString() << "unused" << false << QStringList();
    // An empty but non-null parameters answer is accepted by the dialog yet adds no rule set.
    QTest::newRow("parameters-empty") << "Custom" << QStringLiteral("") << false << QStringList();
    QTest::newRow("parameters-cancelled") << "Custom" << QString() << false << QStringList();
    // Reusing an existing source name still adds a fourth selector entry and table.
    QTest::newRow("existing-name") << "Generic" << "Count" << true << QStringList({"Count"});
}

void tst_FlagRules::addRuleSet()
{
    QFETCH(QString, name);
    QFETCH(QString, parameters);
    QFETCH(bool, added);
    QFETCH(QStringList, picker);

    FlagRuleUI page;
    auto *selector = page.findChild<QComboBox *>(QStringLiteral("ruleBox"));
    auto *stack = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    FlagRuleTableView *oldGeneric = page.table(QStringLiteral("Generic"));

    TestSupport::ScriptedPrompts prompts;
    QStringList asked;
    // answer(text) builds the handler for one modal dialog: it records the dialog's label and
    // preset text, then rejects when text is null, or sets the text and accepts.
    auto answer = [&asked](const QString &text) {
        return [&asked, text](QDialog *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(input);
            asked << input->labelText() << input->textValue();
            if (text.isNull()) {
                input->reject();
                return;
            }
            input->setTextValue(text);
            input->accept();
        };
    };
    // Answers are used in the order the dialogs open; the second is queued only when the name is
    // accepted, so no answer is ever left pending.
    prompts.answerExec(answer(name));
    if (!name.isNull())
        prompts.answerExec(answer(parameters));
    page.addRuleSet();

    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.requests().constFirst().title, QStringLiteral("Add Rule Set"));
    // The name prompt opens with "Untitled Rule" as its preset text.
    QCOMPARE(asked.mid(0, 2), QStringList({"Rule Set Name", "Untitled Rule"}));
    if (!name.isNull()) {
        QCOMPARE(prompts.requests().at(1).title, QStringLiteral("Add Parameters"));
        QCOMPARE(asked.mid(2), QStringList({"Add parameters seperated by a comma", ""}));
    }

    // The selector and the stack grow together, from three sources to four when a set is added.
    QCOMPARE(selector->count(), added ? 4 : 3);
    QCOMPARE(stack->count(), added ? 4 : 3);
    if (!added) {
        // QMap keys come back sorted, hence Generic first.
        QCOMPARE(page.getRules().keys(), QStringList({"Generic", "Luminex", "Vordane"}));
        return;
    }
    QCOMPARE(selector->itemText(3), name);
    FlagRuleTableView *view = page.table(name);
    // Under a reused name, table(name) must return the newly added widget at stack index 3.
    QCOMPARE(stack->widget(3), view);
    QCOMPARE(view->parameters(), picker);

    // Add Rule appends the rule's own default even without "Recovery" in
    // the picker; under a reused name the newer table answers.
    oldGeneric->setFlagDataRuleList(threeRules());
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    // The old Generic table was given three rules, so a value of just one default rule shows that
    // the new table answers for the name.
    QCOMPARE(page.getRules().value(name), QList<FlagDataRule>({FlagDataRule()}));
}

// Creates the QApplication the widget tests need and runs every slot; the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(tst_FlagRules)
#include "tst_flagrules.moc"
