/*
 * Tests copyable table and tree views, their clipboard copy and paste, and a set of item delegates
 * for numbers, percentages, date-times, check boxes, limited text and well locations. Each test
 * slot builds a small QStandardItemModel, attaches a view or delegate, and drives it by direct
 * calls, synthesized keys or mouse events. Paste and editor tests often use a RecordingModel,
 * which logs writes instead of storing them, so the expected log lists exactly which cells were
 * written and under which role. initTestCase fixes the process time zone before anything formats
 * times. cleanup resets the default locale to C and empties the clipboard, so one test's locale or
 * clipboard cannot leak into the next. Keyboard tests need their window to be active and the view
 * focused before any key is sent.
 */
#include "CCopyPasteUtils.h"
#include "CheckBoxDelegate.h"
#include "CheckBoxWidget.h"
#include "CUserRoles.h"
#include "CWellLocation.h"
#include "DecimalNumberDelegate.h"
#include "FormatRule.h"
#include "MaxCharacterLimitDelegate.h"
#include "QCopyableTableView.h"
#include "QCopyableTreeView.h"
#include "QDateTimeDelegate.h"
#include "QPercentValueDelegate.h"
#include "QWellLocationRenderingDelegate.h"
#include "TestEnvironment.h"
#include "ViewCopier.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>
#include <memory>
#include <utility>

namespace {

// Logs every setData as "role@row,column=value", with the parent's row
// path in front for cells below the top level ("0/1:2@...").
class RecordingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    // Records the write and stores nothing. The path is built by walking from the nearest parent
    // outward and prepending each row. For a cell under row 1 of top-level row 0, the first pass
    // gives "1", the second prepends "0/" and gives "0/1", so the entry reads
    // "0/1:role@row,column=value".
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Stays empty for top-level cells, so their entries carry no prefix and no colon.
        QString path;
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            path.prepend(QString::number(parent.row()) + (path.isEmpty() ? QString() : QStringLiteral("/")));
        m_log << (path.isEmpty() ? QString() : path + QLatin1Char(':'))
                + QStringLiteral("%1@%2,%3=%4").arg(role).arg(index.row()).arg(index.column()).arg(value.toString());
        // Reports success although the cell keeps its old value. Callers see every write succeed,
        // and the model still holds the texts fillTable or the test put there.
        return true;
    }

    // Hands back the entries and leaves an empty log behind, so the next comparison sees only the
    // writes made after this call.
    QStringList takeLog() { return std::exchange(m_log, {}); }

private:
    // Entries in the order setData was called. The paste expectations rely on this order, for
    // example row by row within a pasted block.
    QStringList m_log;
};

// A table of editable text cells named by their position ("r0c1").
void fillTable(QStandardItemModel &model, int rows, int columns)
{
    // Drops earlier rows and headers, so the same model can be refilled with another size.
    model.clear();
    for (int row = 0; row < rows; ++row) {
        QList<QStandardItem *> items;
        for (int column = 0; column < columns; ++column)
            items << new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column));
        // The model takes ownership of the row's items. Every cell is editable, and tests make
        // single cells read-only afterwards.
        model.appendRow(items);
    }
}

// A window holding one view and an enabled action on the same key, as the
// main window's Edit menu would.
struct ViewWindow {
    // The layout reparents the view into the window, and the action is also a child of the window.
    // The window therefore deletes both, which is why the tests create these views with new. The
    // window-wide shortcut on the same key lets a test see whether the view handles the key itself
    // or lets it reach the action.
    explicit ViewWindow(QAbstractItemView *view, const QKeySequence &key)
    {
        // A fixed size gives the view room to lay out its cells before keys are sent.
        window.setGeometry(0, 0, 500, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        action = new QAction(QStringLiteral("window action"), &window);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }

    // Returns false when the window does not become active in time. Focus is set only after
    // activation because hasFocus stays false in an inactive window. Callers check the result,
    // since key tests mean nothing without focus.
    bool show(QAbstractItemView *view)
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        view->setFocus();
        return view->hasFocus();
    }

    // Declared before the action pointer and owns the view and the action through the Qt parent
    // chain.
    QWidget window;
    QAction *action = nullptr;
};

// Turns a slash path of rows into an index. For "0/1/0" it takes row 0 at the top, row 1 under it
// and row 0 under that. Only the last step uses the given column, because children hang from the
// column-0 item of their parent. A part that is not a number counts as row 0.
QModelIndex treeIndex(const QAbstractItemModel &model, const QString &path, int column = 0)
{
    QModelIndex index;
    const QStringList rows = path.split(QLatin1Char('/'));
    for (int i = 0; i < rows.size(); ++i)
        index = model.index(rows.at(i).toInt(), i + 1 == rows.size() ? column : 0, index);
    return index;
}

// A fixed locale for copy and display calls, so expected texts such as "1.5" do not depend on the
// machine's locale. cleanup also restores it as the default.
const QLocale C_LOCALE(QLocale::C, QLocale::AnyScript, QLocale::AnyCountry);

// Exposes the painted text and decoration position of a number cell.
class PaintedNumberDelegate : public DecimalNumberDelegate
{
public:
    using DecimalNumberDelegate::DecimalNumberDelegate;
    // initStyleOption is protected in QStyledItemDelegate. Calling it here yields the text and
    // decoration position the delegate prepares for painting, without drawing anything.
    QStyleOptionViewItem optionFor(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option;
    }
};

// Data rows carry the rule type as a plain int, and this casts it back to FormatRule::DataType.
FormatRule ruleOfType(int type)
{
    FormatRule rule;
    rule.setNumberType(FormatRule::DataType(type));
    return rule;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which runs once per row.
class tst_ItemViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void metaObjects();
    void copyTable_data();
    void copyTable();
    void copyTree_data();
    void copyTree();
    void copyCellTexts();
    void copyKeyBesideWindowAction();

    void paste_data();
    void paste();
    void pasteIntoTree_data();
    void pasteIntoTree();
    void pasteKeys();

    void numberEditor_data();
    void numberEditor();
    void numberEditorText_data();
    void numberEditorText();
    void numberCellPainting_data();
    void numberCellPainting();
    void percentDelegate_data();
    void percentDelegate();
    void percentEditingInView();
    void editorClosedUnchangedWritesNothing_data();
    void editorClosedUnchangedWritesNothing();
    void dateTimeDelegate_data();
    void dateTimeDelegate();
    void checkBoxInView_data();
    void checkBoxInView();
    void checkBoxEvents_data();
    void checkBoxEvents();
    void checkBoxPainting();
    void textLimitsAndLocations();

private:
    // Created once in initTestCase, after the time zone is set, and kept for the whole run.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    QByteArray m_savedTimeZone;
};

void tst_ItemViews::initTestCase()
{
    // Local time is 5:30 ahead of UTC all year.
    m_savedTimeZone = qgetenv("TZ");
    // The POSIX form gives a fixed offset with no daylight saving, so local-time expectations hold
    // whatever the date.
    qputenv("TZ", "IST-5:30");
    // Makes the C library reread TZ. Without it, local-time conversions in this process could keep
    // the previous zone.
    tzset();
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // A failure in initTestCase skips every test, and the environment's error text explains why.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_ItemViews::cleanup()
{
    // Several tests change the default locale, and widgets created later take it up. Resetting it
    // after each test keeps decimal points as "." for the next one.
    QLocale::setDefault(C_LOCALE);
    // Tests that expect an empty clipboard start from an empty one rather than from the previous
    // test's copy.
    QGuiApplication::clipboard()->clear();
}

void tst_ItemViews::metaObjects()
{
    // The bool is the tree's paste flag, whose effect pasteKeys shows. The reported class name is
    // the base class, so lookups by class name see only QTreeView.
    QCopyableTreeView tree(false);
    QCOMPARE(tree.metaObject()->className(), "QTreeView");
    QCopyableTableView table(nullptr);
    QCOMPARE(table.metaObject()->className(), "QCopyableTableView");
    QCOMPARE(QDateTimeDelegate().metaObject()->className(), "QDateTimeDelegate");
    QCOMPARE(CheckBoxDelegate().metaObject()->className(), "CheckBoxDelegate");
    // Both number delegates report the base class name, so they add no meta-object of their own.
    QCOMPARE(DecimalNumberDelegate().metaObject()->className(), "QStyledItemDelegate");
    QCOMPARE(QPercentValueDelegate().metaObject()->className(), "QStyledItemDelegate");
    QCOMPARE(CheckBoxWidget().metaObject()->className(), "CheckBoxWidget");

    // Checks that the partial state survives a set and get round trip.
    CheckBoxWidget box;
    box.setCheckState(Qt::PartiallyChecked);
    QCOMPARE(box.checkState(), Qt::PartiallyChecked);
}

void tst_ItemViews::copyTable_data()
{
    // Cell, column and "all" parts can be mixed, separated by spaces, and they add to one
    // selection.
    QTest::addColumn<QString>("selection"); // "r,c" cells, "col:N" columns, "all"
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<int>("hiddenColumn");
    QTest::addColumn<QString>("expected");

    const QStringList headers{"Name", "Value", "Done", "Note"};
    // Rows: A1 | 1.5 | checked box  | "tab\there"
    //       B1 | 2.25| unchecked    | "line\nbreak"
    //       C1 | 10  | partly       | ""
    QTest::newRow("nothing selected") << "" << headers << -1 << "";
    // A copied row ends in a line feed unless it is the model's last row. Row 0 is not the last
    // row, so "A1" gets one.
    QTest::newRow("single cell, no header line; later rows leave a line feed") << "0,0" << headers << -1 << "A1\n";
    // Row 2 is the last of the three rows, so its cells end without a line feed.
    QTest::newRow("cells of the last row end without line feed") << "2,0 2,1" << headers << -1 << "C1\t10";
    QTest::newRow("cells before the last row end with one line feed") << "0,0 0,3" << headers << -1
                                                                       << "A1\ttab\there\n";
    // Each row lists only its own selected cells, joined by tabs. Row 0 gives "1.5" with no
    // leading tab for the unselected column 0.
    QTest::newRow("cells of two rows") << "0,1 1,0 1,1" << headers << -1 << "1.5\nB1\t2.25\n";
    // A header line appears only when whole columns are selected, and it holds their labels.
    QTest::newRow("whole column with header line") << "col:1" << headers << -1 << "Value\n1.5\n2.25\n10";
    // Column 2 has only a check state. Checked copies as "true", and unchecked or partly checked
    // copy as empty text.
    QTest::newRow("check-only cells") << "col:0 col:2" << headers << -1 << "Name\tDone\nA1\ttrue\nB1\t\nC1\t";
    // Columns come out in model order, not selection order. Tabs and line feeds inside a cell are
    // copied unescaped.
    QTest::newRow("empty cells keep their places") << "col:3 col:1" << headers << -1
                                                   << "Value\tNote\n1.5\ttab\there\n2.25\tline\nbreak\n10\t";
    // The expected header shows that a separator is added only after a non-empty header text, so
    // "Value" starts the line.
    QTest::newRow("empty header label swallows a separator")
        << "col:0 col:1" << QStringList{"", "Value", "Done", "Note"} << -1 << "Value\nA1\t1.5\nB1\t2.25\nC1\t10";
    // The label already ends in a tab, so no second tab is added and the header reads "Na\tValue".
    QTest::newRow("header label ending in the separator")
        << "col:0 col:1" << QStringList{"Na\t", "Value", "Done", "Note"} << -1
        << "Na\tValue\nA1\t1.5\nB1\t2.25\nC1\t10";
    // With column 1 hidden, "all" copies three columns. Row 2 ends in two tabs for the unchecked
    // box and the empty note.
    QTest::newRow("hidden column left out") << "all" << headers << 1 << "Name\tDone\tNote\nA1\ttrue\ttab\there\n"
                                                                        "B1\t\tline\nbreak\nC1\t\t";
}

void tst_ItemViews::copyTable()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, headers);
    QFETCH(int, hiddenColumn);
    QFETCH(QString, expected);

    // Three rows of four columns, filled below as the data rows' comment shows.
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels(headers);
    // Holds name and number pairs: row r takes its name from 2*r and its number from 2*r+1.
    const QVariantList values{QStringLiteral("A1"), 1.5, QStringLiteral("B1"), 2.25, QStringLiteral("C1"), 10};
    for (int row = 0; row < 3; ++row) {
        model.setItem(row, 0, new QStandardItem(values.at(2 * row).toString()));
        auto *number = new QStandardItem;
        // Stored as a double under DisplayRole, so the copy shows number formatting: 10 copies as
        // "10".
        number->setData(values.at(2 * row + 1), Qt::DisplayRole);
        model.setItem(row, 1, number);
        auto *box = new QStandardItem;
        // Column 2 gets a check state and no text, which is why its cells copy as "true" or empty.
        box->setData(QList<int>{Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}.at(row), Qt::CheckStateRole);
        model.setItem(row, 2, box);
    }
    model.setItem(0, 3, new QStandardItem(QStringLiteral("tab\there")));
    model.setItem(1, 3, new QStandardItem(QStringLiteral("line\nbreak")));
    // An explicitly empty text keeps row 2's note column in place as an empty field.
    model.setItem(2, 3, new QStandardItem(QString()));

    QCopyableTableView view(nullptr);
    view.setModel(&model);
    if (hiddenColumn >= 0)
        view.setColumnHidden(hiddenColumn, true);
    QItemSelectionModel *selectionModel = view.selectionModel();
    // Skipping empty parts lets the empty selection string select nothing.
    for (const QString &part : selection.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("all")) {
            selectionModel->select(QItemSelection(model.index(0, 0), model.index(2, 3)), QItemSelectionModel::Select);
        } else if (part.startsWith(QLatin1String("col:"))) {
            // Takes the number after "col:", so "col:3" gives column 3, and selects all three rows
            // of it.
            const int column = part.mid(4).toInt();
            selectionModel->select(QItemSelection(model.index(0, column), model.index(2, column)),
                                   QItemSelectionModel::Select);
        } else {
            const QStringList rowColumn = part.split(QLatin1Char(','));
            selectionModel->select(model.index(rowColumn.at(0).toInt(), rowColumn.at(1).toInt()),
                                   QItemSelectionModel::Select);
        }
    }

    // Seeds the clipboard so an empty expectation proves copyToClipboard overwrote it and did not
    // leave it alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("old text"));
    view.copyToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // The direct call with both flags off and a tab separator returns the same text as the
    // clipboard copy.
    QCOMPARE(view.copy(false, false, QStringLiteral("\t"), C_LOCALE), expected);
}

void tst_ItemViews::copyTree_data()
{
    QTest::addColumn<QStringList>("selected"); // paths of selected rows, both columns
    QTest::addColumn<bool>("expandParent");
    QTest::addColumn<QString>("expected");

    // Rows: P (children P/0, P/1 with grandchild P/1/0), Q.
    QTest::newRow("children of a collapsed parent") << QStringList{"0", "0/0", "0/1"} << false
                                                    << "P\tp\nP0\tp0\nP1\tp1\n";
    // Expanding changes nothing. The copy follows the selection in the model, not which rows are
    // visible.
    QTest::newRow("same when expanded") << QStringList{"0", "0/0", "0/1"} << true << "P\tp\nP0\tp0\nP1\tp1\n";
    // P10 is not the model's last row, so its line ends in a line feed.
    QTest::newRow("grandchild only") << QStringList{"0/1/0"} << false << "P10\tp10\n";
    // Every top-level row selected: the columns count as selected.
    QTest::newRow("all top-level rows, header line") << QStringList{"0", "1"} << false << "Name\tLower\nP\tp\nQ\tq";
    // Q is the last row of the model, so no line feed follows it.
    QTest::newRow("last row alone") << QStringList{"1"} << false << "Q\tq";
    // Selecting a parent does not bring its children along, and the line feed follows because Q
    // comes after P.
    QTest::newRow("first parent only: trailing line feed") << QStringList{"0"} << false << "P\tp\n";
}

void tst_ItemViews::copyTree()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, expandParent);
    QFETCH(QString, expected);

    QStandardItemModel model;
    // Each row holds a name column and its lower-case copy, so every copied line shows two fields.
    auto row = [](const QString &name) {
        return QList<QStandardItem *>{new QStandardItem(name), new QStandardItem(name.toLower())};
    };
    QList<QStandardItem *> p = row(QStringLiteral("P"));
    QList<QStandardItem *> p1 = row(QStringLiteral("P1"));
    // P10 goes under P1 before P1 joins P, and the resulting tree is the same either way.
    p1.first()->appendRow(row(QStringLiteral("P10")));
    p.first()->appendRow(row(QStringLiteral("P0")));
    p.first()->appendRow(p1);
    model.appendRow(p);
    model.appendRow(row(QStringLiteral("Q")));
    // These labels form the header line when every top-level row is selected.
    model.setHorizontalHeaderLabels({"Name", "Lower"});

    QCopyableTreeView view(false);
    view.setModel(&model);
    if (expandParent)
        view.expandAll();
    // Selects both columns of one row. treeIndex gives indexes under the same parent, so each
    // range is a valid single row.
    for (const QString &path : selected)
        view.selectionModel()->select(QItemSelection(treeIndex(model, path, 0), treeIndex(model, path, 1)),
                                      QItemSelectionModel::Select);
    view.copyToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void tst_ItemViews::copyCellTexts()
{
    // One column: a percentage, a number with units, a location, a big number.
    QStandardItemModel model(4, 1);
    model.setHorizontalHeaderLabels({"Cell"});
    // Row 0 uses the percent delegate, so 0.7 copies as a percentage and not as "0.7".
    model.setData(model.index(0, 0), 0.7);
    model.setData(model.index(1, 0), 1.5);
    // The units sit on the cell, but the copy expectation below shows only "1.5".
    model.setData(model.index(1, 0), QStringLiteral("pg/mL"), CUserRoles::UnitsRole);
    model.setData(model.index(1, 0), QVariant::fromValue(ruleOfType(FormatRule::Decimal)), CUserRoles::FormatRuleRole);
    // Stored as a location value, which the expectation renders as "B7" even though row 2 has no
    // location delegate.
    model.setData(model.index(2, 0), QVariant::fromValue(CWellLocation(1, 6)));
    // Has no row delegate and copies in plain number form with no group separators.
    model.setData(model.index(3, 0), 12345.5);

    QCopyableTableView view(nullptr);
    view.setModel(&model);
    auto *percent = new QPercentValueDelegate(&view);
    auto *units = new DecimalNumberDelegate(true, &view);
    // The copy asks each row's delegate for the cell text, so two rows here get their own formats.
    view.setItemDelegateForRow(0, percent);
    view.setItemDelegateForRow(1, units);
    // Selecting all makes the single column fully selected, which adds the "Cell" header line.
    view.selectAll();

    // Units are painted, never copied; the percent sign is copied.
    QCOMPARE(view.copy(false, false, QStringLiteral("\t"), C_LOCALE),
             QStringLiteral("Cell\n70.000%\n1.5\nB7\n12345.5"));
    // With 'g' and precision 6, 70 is written without trailing zeros, so the copy shows "70%".
    percent->setDisplayFormatAndPrecision('g', 6);
    QCOMPARE(view.copy(false, false, QStringLiteral("\t"), C_LOCALE),
             QStringLiteral("Cell\n70%\n1.5\nB7\n12345.5"));

    // Another locale formats the numbers, without group separators.
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only the decimal sign changes. The separator never appears because there is a single column.
    QCOMPARE(view.copy(false, false, QStringLiteral(";"), german), QStringLiteral("Cell\n70%\n1,5\nB7\n12345,5"));

    // Hidden columns and unselected cells by the two flags.
    QStandardItemModel two(2, 2);
    two.setHorizontalHeaderLabels({"A", "B"});
    const QStringList texts{"a", "b", "c", "d"};
    // i/2 is the row and i%2 the column, so i=3 puts "d" in row 1, column 1.
    for (int i = 0; i < 4; ++i)
        two.setData(two.index(i / 2, i % 2), texts.at(i));
    QCopyableTableView twoView(nullptr);
    twoView.setModel(&two);
    twoView.setColumnHidden(1, true);
    twoView.selectionModel()->select(two.index(0, 0), QItemSelectionModel::Select);
    const QString comma(QStringLiteral(","));
    // Only the selected cell a is copied. Row 0 is not the last row, so a line feed follows.
    QCOMPARE(twoView.copy(false, false, comma, C_LOCALE), QStringLiteral("a\n"));
    // copyAll puts every shown column in the header line, but rows still
    // need a selected cell or both flags.
    QCOMPARE(twoView.copy(false, true, comma, C_LOCALE), QStringLiteral("A\na\n"));
    QCOMPARE(twoView.copy(true, false, comma, C_LOCALE), QStringLiteral("a\n"));
    // With both flags on, the copy ignores the selection and includes hidden column B in the
    // header and rows.
    QCOMPARE(twoView.copy(true, true, comma, C_LOCALE), QStringLiteral("A,B\na,b\nc,d"));
    // The copier reads hidden columns from the view it wraps.
    QCOMPARE(ViewCopier(&twoView).isColumnHidden(1), true);
    // A copier without a view returns an empty string, even with flags that would copy everything.
    QCOMPARE(ViewCopier(nullptr).copy(false, true, comma, C_LOCALE), QString());
    twoView.clearSelection();
    QCOMPARE(twoView.copy(true, true, comma, C_LOCALE), QStringLiteral("A,B\na,b\nc,d"));
    // With the selection cleared, the first flag alone copies nothing, not even a line feed.
    QCOMPARE(twoView.copy(true, false, comma, C_LOCALE), QString());
    // Reads the text of row 0, column 1 under the root. Column 1 being hidden does not stop the
    // read.
    QCOMPARE(CCopyPasteUtils::toString(twoView, 0, 1, QModelIndex(), C_LOCALE), QStringLiteral("b"));
}

void tst_ItemViews::copyKeyBesideWindowAction()
{
    QStandardItemModel model;
    fillTable(model, 2, 2);
    // Created with new because the window's layout takes ownership of it.
    auto *view = new QCopyableTableView;
    view->setModel(&model);
    // The window's action uses the copy key as well, so a triggered count of zero shows the view
    // took the key first.
    ViewWindow window(view, QKeySequence::Copy);
    QSignalSpy triggered(window.action, &QAction::triggered);
    QVERIFY(window.show(view));
    view->selectionModel()->select(model.index(1, 1), QItemSelectionModel::ClearAndSelect);

    // Only the view's selected cell, row 1 column 1 and the model's last row, reaches the
    // clipboard, with no line feed.
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("r1c1"));
    QCOMPARE(triggered.count(), 0);

    // Nothing selected: the clipboard is emptied.
    view->clearSelection();
    // An empty selection clears the clipboard instead of keeping "r1c1".
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());

    // Other keys still reach the window's actions.
    window.action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // Ctrl+J is not a view key, so it passes through the view and fires the window action once.
    QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_J));
    QCOMPARE(triggered.count(), 1);
}

void tst_ItemViews::paste_data()
{
    QTest::addColumn<QStringList>("selected"); // "r,c" in the order selected
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("log");

    const QString edit = QString::number(Qt::EditRole);
    // A single clipboard value goes to the anchor cell under the edit role.
    QTest::newRow("one cell with the edit role") << QStringList{"0,0"} << "x" << QStringList{"2@0,0=x"};
    // When several cells are written, the first, middle and last writes carry three different
    // roles, and the log shows them in that order.
    QTest::newRow("three cells as one batch") << QStringList{"0,0"} << "a\tb\tc"
                                              << QStringList{"379@0,0=a", "380@0,1=b", "381@0,2=c"};
    // The 2 by 2 block starts at the anchor (2,1), so it covers rows 2 and 3 and columns 1 and 2,
    // written row by row.
    QTest::newRow("two lines in index order") << QStringList{"2,1"} << "a\tb\nc\td"
                                              << QStringList{"379@2,1=a", "380@2,2=b", "380@3,1=c", "381@3,2=d"};
    // From anchor (3,2) in a 4 by 4 table, "c" would land in column 4 and the second line in row
    // 4. Both are dropped, so "b" takes the last role.
    QTest::newRow("runs past the selection, dropped past the edges")
        << QStringList{"3,2"} << "a\tb\tc\nd" << QStringList{"379@3,2=a", "381@3,3=b"};
    // "b" would land on read-only (1,2) and is skipped without shifting later cells, so "c" still
    // goes to column 3.
    QTest::newRow("read-only cell skipped, others keep their columns")
        << QStringList{"1,1"} << "a\tb\tc" << QStringList{"379@1,1=a", "381@1,3=c"};
    // The empty field before the tab is written as empty text, so "b" and "c" stay in columns 1
    // and 2.
    QTest::newRow("leading tab keeps every cell in its column")
        << QStringList{"0,0"} << "\tb\tc" << QStringList{"379@0,0=", "380@0,1=b", "381@0,2=c"};
    // Carriage returns are stripped and the final line break is dropped, leaving two lines of two
    // cells.
    QTest::newRow("CR LF line ends leave no carriage return")
        << QStringList{"0,0"} << "a\tb\r\nc\td\r\n" << QStringList{"379@0,0=a", "380@0,1=b", "380@1,0=c", "381@1,1=d"};
    // Only the line feed is dropped. The tab still ends an empty second field, which is written.
    QTest::newRow("empty last cell kept") << QStringList{"0,0"} << "a\t\n" << QStringList{"379@0,0=a", "381@0,1="};
    // "a\n\n" loses one line feed and becomes two lines, so row 1 gets an empty text.
    QTest::newRow("only one trailing line break removed")
        << QStringList{"0,0"} << "a\n\n" << QStringList{"379@0,0=a", "381@1,0="};
    // Leading and trailing blanks are written as they are.
    QTest::newRow("blanks are data") << QStringList{"0,0"} << " a " << QStringList{"2@0,0= a "};
    // An empty clipboard still writes one empty value to the anchor.
    QTest::newRow("empty clipboard writes one empty text") << QStringList{"0,3"} << "" << QStringList{"2@0,3="};
    QTest::newRow("empty clipboard over a read-only cell") << QStringList{"1,2"} << "" << QStringList{};
    // Cells are selected in list order. The first selection, (2,2), anchors the paste even though
    // (0,0) lies above and left of it.
    QTest::newRow("the first range anchors, not the top-left")
        << QStringList{"2,2", "0,0"} << "x" << QStringList{"2@2,2=x"};
    QTest::newRow("nothing selected") << QStringList{} << "x" << QStringList{};
    // Two values are given, but "b" would land on read-only (1,2). Only one write is made, and it
    // uses the edit role, not the batch roles.
    QTest::newRow("one cell left of a read-only run") << QStringList{"1,1"} << "a\tb" << QStringList{"2@1,1=a"};
}

void tst_ItemViews::paste()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, log);

    // Writes are logged and not stored, so the log shows the cells and roles the paste chose.
    RecordingModel model;
    fillTable(model, 4, 4);
    // Row 1, column 2 is the one read-only cell that several rows paste across or onto.
    model.item(1, 2)->setEditable(false);
    QCopyableTableView view(nullptr);
    view.setModel(&model);
    for (const QString &cell : selected) {
        const QStringList rowColumn = cell.split(QLatin1Char(','));
        view.selectionModel()->select(model.index(rowColumn.at(0).toInt(), rowColumn.at(1).toInt()),
                                      QItemSelectionModel::Select);
    }
    QGuiApplication::clipboard()->setText(clipboard);
    // Pastes from the clipboard at the first selected cell.
    view.paste();
    QCOMPARE(model.takeLog(), log);
}

void tst_ItemViews::pasteIntoTree_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("log");

    // Among child rows a paste stays under their parent: rows past its
    // last child and columns past its children's are dropped.
    QTest::newRow("child-rows") << "0/1" << 0 << "x\ty\nz" << QStringList{"0:379@1,0=x", "0:381@1,1=y"};
    // Column 1 of the first child takes "x", the second child takes "y", and "z" finds no third
    // child.
    QTest::newRow("child-rows-down") << "0/0" << 1 << "x\ny\nz" << QStringList{"0:379@0,1=x", "0:381@1,1=y"};
    // The children have two columns, so "c" for column 2 is dropped.
    QTest::newRow("child-row-wide") << "0/0" << 0 << "a\tb\tc" << QStringList{"0:379@0,0=a", "0:381@0,1=b"};
    // The grandchild sits under path "0/1", and its single value uses the edit role.
    QTest::newRow("grandchild") << "0/1/0" << 0 << "g" << QStringList{"0/1:2@0,0=g"};
    // Top-level rows end at row 2, so "z" for row 3 is dropped.
    QTest::newRow("top-level") << "1" << 1 << "x\ny\nz" << QStringList{"379@1,1=x", "381@2,1=y"};
}

void tst_ItemViews::pasteIntoTree()
{
    QFETCH(QString, anchor);
    QFETCH(int, column);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, log);

    RecordingModel model;
    fillTable(model, 3, 2);
    // Two child rows of two columns under top-level row 0.
    model.item(0)->appendRow({new QStandardItem(QStringLiteral("c0")), new QStandardItem(QStringLiteral("c1"))});
    model.item(0)->appendRow({new QStandardItem(QStringLiteral("d0")), new QStandardItem(QStringLiteral("d1"))});
    // The grandchild has only column 0.
    model.item(0)->child(1)->appendRow(new QStandardItem(QStringLiteral("e0")));
    QCopyableTreeView view(false);
    view.setModel(&model);
    // The expectations are the same tree paste cases with every row shown.
    view.expandAll();

    // The single selected cell is the paste anchor.
    view.selectionModel()->select(treeIndex(model, anchor, column), QItemSelectionModel::Select);
    QGuiApplication::clipboard()->setText(clipboard);
    // The tree's paste() ignores the paste flag.
    view.paste();
    QCOMPARE(model.takeLog(), log);
}

void tst_ItemViews::pasteKeys()
{
    // One clipboard value serves every case, so each write logs "k".
    QGuiApplication::clipboard()->setText(QStringLiteral("k"));

    // An editable table pastes on its key, before the window's action.
    {
        RecordingModel model;
        fillTable(model, 2, 2);
        auto *view = new QCopyableTableView;
        view->setModel(&model);
        ViewWindow window(view, QKeySequence::Paste);
        QSignalSpy triggered(window.action, &QAction::triggered);
        QVERIFY(window.show(view));
        view->selectionModel()->select(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
        // The view pastes at (1,0), and the action's count below shows the key did not reach the
        // window.
        QTest::keySequence(view, QKeySequence::Paste);
        QCOMPARE(model.takeLog(), QStringList{"2@1,0=k"});
        QCOMPARE(triggered.count(), 0);

        // A read-only table consumes the key and writes nothing.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QTest::keySequence(view, QKeySequence::Paste);
        // A direct paste() on the read-only table writes nothing either.
        view->paste();
        QCOMPARE(model.takeLog(), QStringList{});
        QCOMPARE(triggered.count(), 0);
    }

    // A tree pastes on its key only with its paste flag; without it the key
    // goes on, here to the window's action.
    for (const bool pasteEnabled : {true, false}) {
        RecordingModel model;
        fillTable(model, 2, 2);
        // The flag decides whether the paste key is handled by the tree.
        auto *view = new QCopyableTreeView(pasteEnabled);
        view->setModel(&model);
        ViewWindow window(view, QKeySequence::Paste);
        QSignalSpy triggered(window.action, &QAction::triggered);
        QVERIFY(window.show(view));
        view->selectionModel()->select(model.index(0, 1), QItemSelectionModel::ClearAndSelect);
        QTest::keySequence(view, QKeySequence::Paste);
        QCOMPARE(model.takeLog(), pasteEnabled ? QStringList{"2@0,1=k"} : QStringList{});
        // Without the flag, the key passes the tree and triggers the window action once.
        QCOMPARE(triggered.count(), pasteEnabled ? 0 : 1);
    }
}

void tst_ItemViews::numberEditor_data()
{
    // A negative type attaches no format rule at all.
    QTest::addColumn<int>("ruleType"); // -1: no rule
    QTest::addColumn<QVariant>("cellPrecision");
    QTest::addColumn<QVariant>("maxValue");
    QTest::addColumn<int>("delegatePrecision"); // -1: the default
    QTest::addColumn<bool>("numberEditor");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("top"); // NaN: no top

    // NaN stands for a validator with no top, because a data row cannot leave the value out. The
    // test checks for an infinite top instead.
    const double none = qQNaN();
    // The validator takes 2 decimals and a top of 1000 from the cell's roles.
    QTest::newRow("decimals and top from the cell") << int(FormatRule::Decimal) << QVariant(2) << QVariant(1000.0) << -1
                                                    << true << 2 << 1000.0;
    // With no precision on the cell or the delegate, the validator allows 6 decimals.
    QTest::newRow("default edit precision") << int(FormatRule::Decimal) << QVariant() << QVariant() << -1 << true << 6
                                            << none;
    // The delegate's own edit precision applies when the cell gives none, for a percentage rule
    // too.
    QTest::newRow("delegate's edit precision") << int(FormatRule::Percentage) << QVariant() << QVariant() << 4 << true
                                               << 4 << none;
    // A negative largest value sets no top, while the cell's precision of 0 still applies.
    QTest::newRow("negative largest value: no top") << int(FormatRule::Decimal) << QVariant(0) << QVariant(-1.0) << -1
                                                    << true << 0 << none;
    // Zero counts as a real top, unlike a negative value.
    QTest::newRow("zero is a top") << int(FormatRule::Decimal) << QVariant(1) << QVariant(0.0) << -1 << true << 1
                                   << 0.0;
    // Enumeration and date-time rules also get the number editor with the cell's precision.
    QTest::newRow("enumeration rule") << int(FormatRule::Enumeration) << QVariant(3) << QVariant() << -1 << true << 3
                                      << none;
    QTest::newRow("date-time rule") << int(FormatRule::DateTime) << QVariant(0) << QVariant() << -1 << true << 0
                                    << none;
    // A plain rule and no rule both get a standard line edit, even when the cell gives a precision
    // or largest value.
    QTest::newRow("plain rule: standard editor") << int(FormatRule::Plain) << QVariant(2) << QVariant() << -1 << false
                                                 << 0 << none;
    QTest::newRow("no rule: standard editor") << -1 << QVariant(2) << QVariant(5.0) << -1 << false << 0 << none;
}

void tst_ItemViews::numberEditor()
{
    QFETCH(int, ruleType);
    QFETCH(QVariant, cellPrecision);
    QFETCH(QVariant, maxValue);
    QFETCH(int, delegatePrecision);
    QFETCH(bool, numberEditor);
    QFETCH(int, decimals);
    QFETCH(double, top);

    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    // The stored value is text. The expected editor follows the format rule, not the value's type.
    model.setData(cell, QStringLiteral("text cell"));
    if (ruleType >= 0)
        model.setData(cell, QVariant::fromValue(ruleOfType(ruleType)), CUserRoles::FormatRuleRole);
    // An invalid QVariant leaves the role unset on the item.
    model.setData(cell, cellPrecision, CUserRoles::EditPrecisionRole);
    model.setData(cell, maxValue, CUserRoles::MaxValueRole);

    DecimalNumberDelegate delegate;
    // A negative value keeps the delegate's default precision.
    if (delegatePrecision >= 0)
        delegate.setEditFormatAndPrecision('f', delegatePrecision);
    QWidget parent;
    // The editor is declared after its parent, so it is destroyed first and its parent does not
    // delete it a second time.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    auto *lineEdit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(lineEdit);
    QCOMPARE(delegate.isNumericValue(cell), numberEditor);
    const auto *validator = qobject_cast<const QDoubleValidator *>(lineEdit->validator());
    if (!numberEditor) {
        QVERIFY(!validator);
        // The standard editor caps input at 100 characters.
        QCOMPARE(lineEdit->maxLength(), 100);
        return;
    }
    QVERIFY(validator);
    // A bottom of zero makes the validator reject negative numbers.
    QCOMPARE(validator->bottom(), 0.0);
    QCOMPARE(validator->decimals(), decimals);
    if (std::isnan(top))
        QVERIFY(std::isinf(validator->top()));
    else
        QCOMPARE(validator->top(), top);
    // The validator is a child of the line edit, so it is freed with the editor.
    QCOMPARE(validator->parent(), lineEdit);
}

void tst_ItemViews::numberEditorText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("viewLocale"); // the view's own locale, not the default
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("written");

    // The cell edits with 3 decimals.
    QTest::newRow("trailing zeros stay") << "C" << false << QVariant(1.5) << "1.500" << "2.25" << 2.25;
    // The German locale uses a comma as decimal sign and no group separator in the editor, so
    // 1234.5 shows as "1234,500".
    QTest::newRow("comma locale") << "de_DE" << false << QVariant(1234.5) << "1234,500" << "1,5" << 1.5;
    QTest::newRow("comma locale of the view only") << "de_DE" << true << QVariant(0.5) << "0,500" << "1,5" << 1.5;
    // The text value shows as zero, and typing text that is not a number writes 0.
    QTest::newRow("text that is no number shows and writes 0")
        << "C" << false << QVariant("n/a") << "0.000" << "abc" << 0.0;
}

void tst_ItemViews::numberEditorText()
{
    QFETCH(QString, locale);
    QFETCH(bool, viewLocale);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, written);

    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, value);
    model.setData(cell, QVariant::fromValue(ruleOfType(FormatRule::Decimal)), CUserRoles::FormatRuleRole);
    // Three decimals, so 1.5 appears in the editor as "1.500".
    model.setData(cell, 3, CUserRoles::EditPrecisionRole);

    DecimalNumberDelegate delegate;
    // Widgets take the default locale when they are made.
    if (!viewLocale)
        QLocale::setDefault(QLocale(locale));
    QWidget parent;
    // The locale is set on the parent only, and the editor takes it from there while the default
    // stays C.
    if (viewLocale)
        parent.setLocale(QLocale(locale));
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    auto *lineEdit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(lineEdit);
    delegate.setEditorData(lineEdit, cell);
    QCOMPARE(lineEdit->text(), shown);
    // Number editors align right, and the percent test checks the same.
    QCOMPARE(lineEdit->alignment(), Qt::AlignRight);

    lineEdit->setText(typed);
    // "abc" is not acceptable to the validator, so that row skips the check and only tests the
    // written zero.
    if (written != 0) {
        // What the editor accepts is what it writes.
        int position = 0;
        QString text = typed;
        QCOMPARE(lineEdit->validator()->validate(text, position), QValidator::Acceptable);
    }
    delegate.setModelData(lineEdit, &model, cell);
    // The write is a double even when the typed text is not a number.
    QCOMPARE(model.data(cell, Qt::EditRole).userType(), QMetaType::Double);
    QCOMPARE(model.data(cell, Qt::EditRole).toDouble(), written);

    // The trimmed edit text.
    QCOMPARE(delegate.editString(12.5, QLocale(locale), 3, true), QLocale(locale).toString(12.5, 'f', 1));
    QCOMPARE(delegate.editString(12.0, QLocale(locale), 3, true), QStringLiteral("12"));
    QCOMPARE(delegate.editString(12.0, QLocale(locale), 3, false), QLocale(locale).toString(12.0, 'f', 3));
}

void tst_ItemViews::numberCellPainting_data()
{
    QTest::addColumn<bool>("showUnits");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("units");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<QString>("text");

    // With units shown, a space and the units follow the display text.
    QTest::newRow("units after the number") << true << QVariant("1.50") << QVariant("pg/mL") << true << "1.50 pg/mL";
    QTest::newRow("units off") << false << QVariant("1.50") << QVariant("pg/mL") << true << "1.50";
    QTest::newRow("no units value") << true << QVariant("1.50") << QVariant() << true << "1.50";
    // An empty cell stays empty and gets no units.
    QTest::newRow("empty cell gets no units") << true << QVariant(QString()) << QVariant("pg/mL") << true << "";
    // Without a number rule the cell is not numeric, yet its text still gets units. The decoration
    // position check below shows it is not numeric.
    QTest::newRow("text cell") << true << QVariant("n/a") << QVariant("pg/mL") << false << "n/a pg/mL";
}

void tst_ItemViews::numberCellPainting()
{
    QFETCH(bool, showUnits);
    QFETCH(QVariant, display);
    QFETCH(QVariant, units);
    QFETCH(bool, numeric);
    QFETCH(QString, text);

    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, display);
    model.setData(cell, units, CUserRoles::UnitsRole);
    if (numeric)
        model.setData(cell, QVariant::fromValue(ruleOfType(FormatRule::Decimal)), CUserRoles::FormatRuleRole);
    // PaintedNumberDelegate only exposes the option. The painting logic is
    // DecimalNumberDelegate's.
    PaintedNumberDelegate delegate(false, nullptr);
    delegate.setShowUnits(showUnits);
    QCOMPARE(delegate.showUnits(), showUnits);
    const QStyleOptionViewItem option = delegate.optionFor(cell);
    QCOMPARE(option.text, text);
    // Only cells with a number rule move the decoration to the right.
    QCOMPARE(option.decorationPosition == QStyleOptionViewItem::Right, numeric);
    // The copy text never carries the units.
    QCOMPARE(delegate.displayText(display, C_LOCALE), display.toString());
}

void tst_ItemViews::percentDelegate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("written");

    // 0.5 shows with three decimals and a percent sign. The editor shows "50" without trailing
    // zeros, and typing "25" writes 0.25.
    QTest::newRow("half") << "C" << QVariant(0.5) << "50.000%" << "50" << "25" << QVariant(0.25);
    QTest::newRow("an eighth") << "C" << QVariant(0.125) << "12.500%" << "12.5" << "12.5" << QVariant(0.125);
    // The comma locale applies to display, editor text and typed input, so "7,5" writes 0.075.
    QTest::newRow("comma locale") << "de_DE" << QVariant(0.125) << "12,500%" << "12,5" << "7,5" << QVariant(0.075);
    // Text that is not a number writes 0.0, as the number delegate does.
    QTest::newRow("comma locale, whole percent") << "de_DE" << QVariant(0.5) << "50,000%" << "50" << "abc"
                                                 << QVariant(0.0);
    // A value that is not a double gets a line edit with no validator, and the typed text is
    // written back as text.
    QTest::newRow("no number: the standard editor") << "C" << QVariant("n/a") << "n/a" << "n/a" << "x"
                                                    << QVariant("x");
}

void tst_ItemViews::percentDelegate()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QFETCH(QString, editText);
    QFETCH(QString, typed);
    QFETCH(QVariant, written);

    // Set before the editor is made, since new widgets take the default locale.
    QLocale::setDefault(QLocale(locale));
    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, value);
    QPercentValueDelegate delegate;
    QCOMPARE(delegate.displayText(value, QLocale(locale)), shown);

    QWidget parent;
    QStyleOptionViewItem option;
    // An arbitrary offset rectangle, so the geometry check below proves the editor takes the exact
    // cell rectangle.
    option.rect = QRect(3, 4, 50, 20);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, cell));
    auto *lineEdit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(lineEdit);
    const auto *validator = qobject_cast<const QDoubleValidator *>(lineEdit->validator());
    // Only double values get a validator, which allows no negatives and three decimals.
    QCOMPARE(bool(validator), value.userType() == QMetaType::Double);
    if (validator) {
        QCOMPARE(validator->bottom(), 0.0);
        QCOMPARE(validator->decimals(), 3);
    }
    delegate.updateEditorGeometry(lineEdit, option, cell);
    QCOMPARE(lineEdit->geometry(), option.rect);
    delegate.setEditorData(lineEdit, cell);
    QCOMPARE(lineEdit->text(), editText);
    if (validator)
        QCOMPARE(lineEdit->alignment(), Qt::AlignRight);
    lineEdit->setText(typed);
    delegate.setModelData(lineEdit, &model, cell);
    // qFuzzyCompare cannot compare against zero, so both sides are shifted by 1 for the 0.0 row.
    if (written.userType() == QMetaType::Double)
        QVERIFY2(qFuzzyCompare(1 + model.data(cell, Qt::EditRole).toDouble(), 1 + written.toDouble()),
                 qPrintable(model.data(cell, Qt::EditRole).toString()));
    else
        QCOMPARE(model.data(cell, Qt::EditRole), written);
}

void tst_ItemViews::percentEditingInView()
{
    // Model writes from the delegate are logged and not stored.
    RecordingModel model(1, 1);
    model.setItem(0, 0, new QStandardItem);
    // Setting the value on the item bypasses the model's setData override, so the start value is
    // stored and not logged.
    model.item(0, 0)->setData(0.125, Qt::DisplayRole);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new QPercentValueDelegate(&view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    view.edit(model.index(0, 0));
    auto *editor = view.findChild<QLineEdit *>();
    QVERIFY(editor);
    // 0.125 opens as "12.5" without trailing zeros.
    QCOMPARE(editor->text(), QStringLiteral("12.5"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("20"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits until the editor is closed and deleted before the log is read.
    QTRY_VERIFY(!view.findChild<QLineEdit *>());
    // The editor's own commit and the view's Return handling write once.
    QCOMPARE(model.takeLog(), QStringList{QStringLiteral("2@0,0=0.2")});
}

void tst_ItemViews::editorClosedUnchangedWritesNothing_data()
{
    QTest::addColumn<QString>("delegate"); // "decimal", "percent" or "text" (the 100-character limit)
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("numberRule"); // a decimal format rule editing with 2 decimals
    QTest::addColumn<QString>("ending");  // "Return" or "focus"
    QTest::addColumn<QString>("typed");   // empty: closed as it opened
    QTest::addColumn<QStringList>("log");

    // Many decimals, so editing at 2 decimals shows "0.11" and any write would round the stored
    // value.
    const QVariant digits(0.10528564453125);
    // 150 characters, more than the 100 the text editors accept.
    const QVariant longText(QString(150, QLatin1Char('x')));
    // Each case runs twice: closed by Return and closed by moving focus away.
    for (const char *ending : {"Return", "focus"}) {
        const QString end = QString::fromLatin1(ending);
        QTest::newRow(qPrintable("number editor, " + end)) << "decimal" << digits << true << end << "" << QStringList();
        QTest::newRow(qPrintable("number editor typed, " + end))
            << "decimal" << digits << true << end << "0.5" << QStringList{"2@0,0=0.5"};
        // Typing the shown text again is no change either.
        QTest::newRow(qPrintable("number editor, shown text typed, " + end))
            << "decimal" << digits << true << end << "0.11" << QStringList();
        // A double with no rule gets a spin box. The test selects a spin box's text the same way
        // as a line edit's.
        QTest::newRow(qPrintable("double without a rule: spin box, " + end))
            << "decimal" << digits << false << end << "" << QStringList();
        // Typing "3" is a real change and writes the double 3, logged as "3".
        QTest::newRow(qPrintable("double without a rule typed, " + end))
            << "decimal" << digits << false << end << "3" << QStringList{"2@0,0=3"};
        // The editor takes 100 characters: unchanged, it must not cut the text.
        QTest::newRow(qPrintable("text longer than the editor takes, " + end))
            << "decimal" << longText << false << end << "" << QStringList();
        QTest::newRow(qPrintable("percentage, " + end)) << "percent" << digits << false << end << "" << QStringList();
        QTest::newRow(qPrintable("percentage typed, " + end))
            << "percent" << digits << false << end << "20" << QStringList{"2@0,0=0.2"};
        QTest::newRow(qPrintable("limited text editor, longer text, " + end))
            << "text" << longText << false << end << "" << QStringList();
        // Typing replaces the selected text, so the whole value becomes "why".
        QTest::newRow(qPrintable("limited text editor typed, " + end))
            << "text" << longText << false << end << "why" << QStringList{"2@0,0=why"};
    }
}

// An editor starts from the stored value at the edit precision; closed as
// it was given, it writes nothing, so the stored value is not rounded.
void tst_ItemViews::editorClosedUnchangedWritesNothing()
{
    QFETCH(QString, delegate);
    QFETCH(QVariant, value);
    QFETCH(bool, numberRule);
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    QFETCH(QStringList, log);

    // Typed texts such as "0.5" use the C decimal point.
    QLocale::setDefault(QLocale::c());
    RecordingModel model(1, 1);
    model.setItem(0, 0, new QStandardItem);
    // Stored on the item so the starting value is not logged, as in percentEditingInView.
    model.item(0, 0)->setData(value, Qt::DisplayRole);
    if (numberRule) {
        model.item(0, 0)->setData(QVariant::fromValue(ruleOfType(FormatRule::Decimal)), CUserRoles::FormatRuleRole);
        model.item(0, 0)->setData(2, CUserRoles::EditPrecisionRole);
    }
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QTableView;
    // A second widget that can take focus, so the "focus" ending has somewhere to click.
    auto *elsewhere = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(elsewhere);
    view->setModel(&model);
    if (delegate == QLatin1String("percent"))
        view->setItemDelegate(new QPercentValueDelegate(view));
    else if (delegate == QLatin1String("text"))
        view->setItemDelegate(new MaxCharacterLimitDelegate(view));
    else
        view->setItemDelegate(new DecimalNumberDelegate(view));
    window.show();
    // Without an active window the editor cannot gain focus, and closing by focus loss would not
    // happen.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const QModelIndex cell = model.index(0, 0);
    // The current index is set before edit() so the editor opens on this cell.
    view->setCurrentIndex(cell);
    view->edit(cell);
    // The open editor is the cell's index widget until it closes.
    QWidget *editor = view->indexWidget(cell);
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    if (!typed.isEmpty()) {
        // Selecting all first makes the typed text replace the shown text instead of adding to it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
            spin->selectAll();
        QTest::keyClicks(editor, typed);
    }
    if (ending == QLatin1String("Return"))
        QTest::keyClick(editor, Qt::Key_Return);
    else
        QTest::mouseClick(elsewhere, Qt::LeftButton);
    // Waits for the editor to close before anything is checked.
    QTRY_VERIFY(!view->indexWidget(cell));
    // Lets pending events run before the log is read, so a write made while closing would be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(model.takeLog(), log);
}

void tst_ItemViews::dateTimeDelegate_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("timeSpec");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");

    // 2024-03-01 10:00:00 UTC is 15:30 in the test's local time.
    const QDateTime utc(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    // The same instant as utc, as a count of seconds since the epoch, stored as uint.
    const uint seconds = 1709287200;
    // UTC output in ISO form ends in "Z".
    QTest::newRow("date-time in UTC") << QVariant(utc) << int(Qt::UTC) << int(Qt::ISODate) << "2024-03-01T10:00:00Z";
    // The test's local zone is 5:30 ahead, so 10:00 UTC shows as 15:30 with no offset suffix.
    QTest::newRow("date-time in local time") << QVariant(utc) << int(Qt::LocalTime) << int(Qt::ISODate)
                                             << "2024-03-01T15:30:00";
    // A seconds count is shown like a date-time for the same instant.
    QTest::newRow("seconds in UTC") << QVariant(seconds) << int(Qt::UTC) << int(Qt::ISODate)
                                    << "2024-03-01T10:00:00Z";
    QTest::newRow("seconds in local time") << QVariant(seconds) << int(Qt::LocalTime) << int(Qt::ISODate)
                                           << "2024-03-01T15:30:00";
    // A date-time with a fixed offset keeps its own time and offset when the delegate's spec is
    // not UTC or local time.
    QTest::newRow("another spec leaves the time as it is")
        << QVariant(QDateTime(QDate(2024, 3, 1), QTime(11, 0), Qt::OffsetFromUTC, 3600)) << int(Qt::OffsetFromUTC)
        << int(Qt::ISODate) << "2024-03-01T11:00:00+01:00";
    QTest::newRow("text date") << QVariant(utc) << int(Qt::UTC) << int(Qt::TextDate) << "Fri Mar 1 10:00:00 2024 GMT";
    // A value that is not a date-time shows as its plain text.
    QTest::newRow("no date-time: standard text") << QVariant("soon") << int(Qt::UTC) << int(Qt::ISODate) << "soon";
}

void tst_ItemViews::dateTimeDelegate()
{
    QFETCH(QVariant, value);
    QFETCH(int, timeSpec);
    QFETCH(int, format);
    QFETCH(QString, shown);

    QDateTimeDelegate delegate;
    // Before the setters are called, a new delegate uses UTC and TextDate.
    QCOMPARE(delegate.timeSpec(), Qt::UTC);
    QCOMPARE(delegate.dateFormat(), Qt::TextDate);
    delegate.setTimeSpec(Qt::TimeSpec(timeSpec));
    delegate.setDateFormat(Qt::DateFormat(format));
    QCOMPARE(delegate.displayText(value, C_LOCALE), shown);
}

void tst_ItemViews::checkBoxInView_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("input"); // "inside", "outside", "space", "letter"
    QTest::addColumn<int>("after");

    // A click in the box turns checked to unchecked. The next rows show that unchecked and partly
    // checked both become checked.
    QTest::newRow("click inside, checked") << 2 << "inside" << 0;
    QTest::newRow("click inside, unchecked") << 0 << "inside" << 2;
    QTest::newRow("click inside, partly checked") << 1 << "inside" << 2;
    // A click near the cell's left edge lies outside the centred box and changes nothing.
    QTest::newRow("click outside the box") << 2 << "outside" << 2;
    QTest::newRow("space key") << 0 << "space" << 2;
    // A letter key also toggles the box in this view.
    QTest::newRow("letter key") << 2 << "letter" << 0;
}

void tst_ItemViews::checkBoxInView()
{
    QFETCH(int, before);
    QFETCH(QString, input);
    QFETCH(int, after);

    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, before, Qt::CheckStateRole);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new CheckBoxDelegate(&view));
    // A 200-pixel section centres the box far from the left edge, so the point 3 pixels in lies
    // outside it.
    view.horizontalHeader()->resizeSection(0, 200);
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The current index is where key presses act.
    view.setCurrentIndex(cell);
    const QRect rect = view.visualRect(cell);

    if (input == QLatin1String("inside"))
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    else if (input == QLatin1String("outside"))
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 3, rect.center().y()));
    else
        QTest::keyClick(&view, input == QLatin1String("space") ? Qt::Key_Space : Qt::Key_X);
    QCOMPARE(model.data(cell, Qt::CheckStateRole).toInt(), after);
}

void tst_ItemViews::checkBoxEvents_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    // A press and then a double-click inside the box: two toggles.
    QTest::newRow("checked stays checked") << 2 << 2;
    QTest::newRow("unchecked stays unchecked") << 0 << 0;
    // A press sets partly checked to checked, then the double-click unchecks it.
    QTest::newRow("partly checked ends unchecked") << 1 << 0;
}

void tst_ItemViews::checkBoxEvents()
{
    QFETCH(int, before);
    QFETCH(int, after);

    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, before, Qt::CheckStateRole);
    CheckBoxDelegate delegate;
    QStyleOptionViewItem option;
    // The odd width of 101 gives a centre that rounds, hence the one-pixel tolerance below.
    option.rect = QRect(10, 20, 101, 24);

    // The box is the indicator's width centred in the cell, full height.
    QStyleOptionButton button;
    // The style's own indicator width, which the box must match within a pixel.
    const int indicator = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button).width();
    const QRect box = delegate.getCheckboxRect(option);
    QCOMPARE(box.top(), 20);
    QCOMPARE(box.height(), 24);
    QVERIFY(std::abs(box.center().x() - option.rect.center().x()) <= 1);
    QVERIFY(std::abs(box.width() - indicator) <= 1);

    const QPointF inside = box.center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inside, inside, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The press is consumed and toggles the box.
    QVERIFY(delegate.editorEvent(&press, &model, option, cell));
    // The release is not consumed and changes nothing.
    QVERIFY(!delegate.editorEvent(&release, &model, option, cell));
    // The double-click is consumed and toggles again, giving the row's expected state.
    QVERIFY(delegate.editorEvent(&doubleClick, &model, option, cell));
    QCOMPARE(model.data(cell, Qt::CheckStateRole).toInt(), after);

    const QPointF outside(box.left() - 2, box.center().y());
    QMouseEvent pressOutside(QEvent::MouseButtonPress, outside, outside, Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
    // A press 2 pixels left of the box is not consumed and leaves the state alone.
    QVERIFY(!delegate.editorEvent(&pressOutside, &model, option, cell));
    QCOMPARE(model.data(cell, Qt::CheckStateRole).toInt(), after);
}

void tst_ItemViews::checkBoxPainting()
{
    // Each state draws its own box in the middle of the cell, and the item's
    // own indicator at the left is not drawn.
    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, QStringLiteral("x"));
    // Overwritten by each paint call, which sets the state it draws.
    model.setData(cell, int(Qt::Checked), Qt::CheckStateRole);
    CheckBoxDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 24);
    option.state = QStyle::State_Enabled;
    option.palette = QApplication::palette();

    // Sets the state, then paints the cell into a fresh white image, so the images differ only by
    // what the delegate draws.
    auto paint = [&](int state) {
        model.setData(cell, state, Qt::CheckStateRole);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
        return image;
    };
    const QImage unchecked = paint(Qt::Unchecked);
    const QImage partly = paint(Qt::PartiallyChecked);
    const QImage checked = paint(Qt::Checked);
    // The three states draw three different images.
    QVERIFY(unchecked != checked);
    QVERIFY(partly != checked);
    QVERIFY(partly != unchecked);

    const QRect box = delegate.getCheckboxRect(option);
    // The strip from the cell's left edge to just before the box, where the item's own indicator
    // would appear.
    const QRect outsideBox(0, 0, box.left() - 1, option.rect.height());
    // Checked and unchecked draw the same pixels there, so no state-dependent indicator is drawn
    // on the left.
    QCOMPARE(unchecked.copy(outsideBox), checked.copy(outsideBox));
}

void tst_ItemViews::textLimitsAndLocations()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QStringLiteral("text"));
    model.setData(model.index(1, 0), 2.5);
    QWidget parent;

    MaxCharacterLimitDelegate limit;
    std::unique_ptr<QWidget> limited(limit.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    // The limit delegate's editor accepts at most 100 characters.
    QCOMPARE(qobject_cast<QLineEdit *>(limited.get())->maxLength(), 100);

    QWellLocationRenderingDelegate location;
    QCOMPARE(location.displayText(QVariant::fromValue(CWellLocation(1, 6)), C_LOCALE), QStringLiteral("B7"));
    // The expectations pair (1,6) with "B7" and (15,23) with "P24".
    QCOMPARE(location.displayText(QVariant::fromValue(CWellLocation(15, 23)), C_LOCALE), QStringLiteral("P24"));
    // A value that is not a location shows as its text.
    QCOMPARE(location.displayText(QStringLiteral("no well"), C_LOCALE), QStringLiteral("no well"));
    std::unique_ptr<QWidget> textEditor(location.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    // For a text cell, the location delegate opens the same 100-character line edit.
    QCOMPARE(qobject_cast<QLineEdit *>(textEditor.get())->maxLength(), 100);
    std::unique_ptr<QWidget> numberEditor(location.createEditor(&parent, QStyleOptionViewItem(), model.index(1, 0)));
    QVERIFY(qobject_cast<QDoubleSpinBox *>(numberEditor.get()));
    // For a double cell it opens a spin box with three decimals.
    QCOMPARE(qobject_cast<QDoubleSpinBox *>(numberEditor.get())->decimals(), 3);
}

// The Q_OBJECT test class is declared in a source file, so its moc output is included here.
QTEST_MAIN(tst_ItemViews)
#include "tst_itemviews.moc"
