// The test information page: the header form built from a file's header
// items, the page switch, the analyte table edited through its editors, the
// list validator, the metadata editor and the analyte selection lists.

#include "AnalytesTableDelegate.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CTest.h"
#include "DocumentUndoStack.h"
#include "CPlates.h"
#include "CTestData.h"
#include "InfoItem.h"
#include "OutsideText.h"
#include "QEditMetadataWidget.h"
#include "QAuditTrail.h"
#include "QCopyableTableView.h"
#include "QTestInfoWidget.h"
#include "RenameAnalytesTableModel.h"
#include "SelectAnalytesDialog.h"
#include "SelectAnalytesWidget.h"
#include "SettingsWidget.h"
#include "StringListValidator.h"
#include "TestEnvironment.h"
#include "TestInfoHeader.h"
#include "ViewInput.h"
#include "XPonentCsvReader.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString RE = QStringLiteral("\n");

// A form row as text: "label|kind|content". Tables read "A,B;1,2;3": the
// column labels, then each row.
QStringList formRows(const TestInfoHeader &header)
{
    // Finds the form that TestInfoHeader lays out under the object name "formLayout" and turns
    // each of its rows into one "label|kind|content" string, reading the label role first and then
    // the field role.
    auto *form = header.findChild<QFormLayout *>(QStringLiteral("formLayout"));
    QStringList rows;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto *fieldItem = form->itemAt(row, QFormLayout::FieldRole);
        // A row may have no label item, or a label item that is not a QLabel; both read as an
        // empty label, so a row for an empty key starts with "|".
        const auto *label = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
        QWidget *field = fieldItem ? fieldItem->widget() : nullptr;
        // An empty key gives no label widget at all: read as an empty label.
        QString text = (label ? label->text() : QString()) + QLatin1Char('|');
        // The field kind comes from the widget type, checked in a fixed order. A read-only editor
        // reads "line" or "text", but an editor the user could type into reads "EDITABLE", so any
        // header field that can be edited fails the comparison with the expected rows.
        if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            text += (edit->isReadOnly() ? QStringLiteral("line|") : QStringLiteral("EDITABLE|")) + edit->text();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
            text += (plain->isReadOnly() ? QStringLiteral("text|") : QStringLiteral("EDITABLE|"))
                + plain->toPlainText();
        } else if (auto *view = qobject_cast<QTableView *>(field)) {
            const QAbstractItemModel *model = view->model();
            QStringList parts;
            QStringList labels;
            // The first part of a table is its horizontal header labels joined by commas. The
            // item's values before the first row end become these labels.
            for (int column = 0; column < model->columnCount(); ++column)
                labels << model->headerData(column, Qt::Horizontal).toString();
            parts << labels.join(QLatin1Char(','));
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column) {
                    // Invalid cells are skipped rather than written as empty, so a short row such
                    // as "3" under the labels "A,B" reads "3" and not "3,". A row with no cells
                    // leaves an empty part, which gives the ";;" in "A;1;;2".
                    const QVariant cell = model->data(model->index(r, column));
                    if (cell.isValid())
                        cells << cell.toString();
                }
                parts << cells.join(QLatin1Char(','));
            }
            text += QStringLiteral("table|") + parts.join(QLatin1Char(';'));
        } else if (auto *empty = qobject_cast<QLabel *>(field)) {
            text += QStringLiteral("label|") + empty->text();
        } else {
            // Any other widget, or no field at all, reads "?|", which no expected row contains, so
            // an unforeseen field always makes the comparison fail.
            text += QStringLiteral("?|");
        }
        rows << text;
    }
    return rows;
}

// The longest text any label, field or table cell of the widget holds.
qsizetype longestText(const QWidget &widget)
{
    // Scans every label, line edit, plain text edit and table view below the widget, not just the
    // form, so one number can bound the text of a whole page. An empty widget gives 0.
    qsizetype longest = 0;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        longest = qMax(longest, label->text().size());
    for (const QLineEdit *edit : widget.findChildren<QLineEdit *>())
        longest = qMax(longest, edit->text().size());
    for (const QPlainTextEdit *edit : widget.findChildren<QPlainTextEdit *>())
        longest = qMax(longest, edit->document()->characterCount() - 1);
    for (const QTableView *view : widget.findChildren<QTableView *>()) {
        const QAbstractItemModel *model = view->model();
        // A view without a model has nothing to measure and is skipped.
        if (!model)
            continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            // Header labels are measured as well as cells, because a table item's first values
            // become its column labels and can be just as long.
            longest = qMax(longest, model->headerData(column, Qt::Horizontal).toString().size());
            for (int row = 0; row < model->rowCount(); ++row)
                longest = qMax(longest, model->data(model->index(row, column)).toString().size());
        }
    }
    return longest;
}

QTableView *onlyTable(const TestInfoHeader &header)
{
    // Returns null unless there is exactly one table, so a caller's QVERIFY on the result also
    // checks that no second table was built.
    const auto tables = header.findChildren<QTableView *>();
    return tables.size() == 1 ? tables.constFirst() : nullptr;
}

// The text of the undo stack's top command, or "" on an empty stack.
QString topText(const QUndoStack *stack)
{
    // Reads the last pushed command (count minus one), not the command at the stack's index, so an
    // undone command still gives its text.
    return stack->count() ? stack->text(stack->count() - 1) : QString();
}

} // namespace

// Each private slot is one QtTest case, run in declaration order after initTestCase; a slot with a
// matching _data slot runs once for each newRow that slot adds.
class tst_TestInfo : public QObject
{
    Q_OBJECT

private slots:
    // Builds the shared environment once; makeTest and makePlateTest draw every test from it.
    void initTestCase();

    void headerRows_data();
    void headerRows();
    void headerTableIsReadOnlyAndCopyable();
    void markupKeyShowsAsText();
    void longHeaderItemCutAtEntry();
    void longHeaderItemCutOnThePage();
    void sourceFileRowFirst();
    void pageSwitchAndToolbar();

    void tableContents();
    void tableNamesMadeWritable();
    void emptyTest();
    void edits_data();
    void edits();
    void precisionEditorRange();
    void editorClosedUnchanged_data();
    void editorClosedUnchanged();
    void undoUpdatesCellWithoutReset();
    void unknownIdIgnored();

    void validator_data();
    void validator();

    void metadataFields();
    void metadataRename_data();
    void metadataRename();
    void metadataNameLimit();
    void metadataDescription();
    void metadataUndoKey();
    void metadataFollowsUndo();

    void selectAnalytesEmpty_data();
    void selectAnalytesEmpty();
    void selectAnalytesByClicks_data();
    void selectAnalytesByClicks();
    void selectAnalytesAfterRemoval();
    void selectAnalytesForms();

private:
    // A test of three analytes: "IL-6" (marker 12), "TNF" (marker 30),
    // "IL-10" (marker 45), original names "Orig 1".."Orig 3".
    QSharedPointer<CTest> makeTest();
    // Opens the cell's editor by a double click, replaces its text and
    // presses Return.
    void typeIntoCell(QTableView *view, int row, int column, const QString &text);

    // A test with the plates "Plate 1" and "Plate 2"; the first's
    // description is "first".
    QSharedPointer<CTest> makePlateTest();

    // Created in initTestCase and kept for the whole run. A case that runs after a failed
    // initTestCase never reaches it.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

namespace {

// A shown metadata editor of a test's first plate, beside a button that
// takes the focus away from its fields.
struct MetadataScene
{
    // The editor is built for the first plate id with the third argument true, which
    // metadataFields shows gives an enabled editor. It is parented to window together with the
    // away field, so that moving the focus to away can finish an edit. Making the window active
    // lets keyboard focus land; callers still wait for it with qWaitForWindowActive.
    explicit MetadataScene(const QSharedPointer<CTest> &test)
        : editor(new QEditMetadataWidget(test->plateList()->ids().at(0), test->plateList(), true, &window))
        , away(new QLineEdit(&window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(away);
        window.show();
        QApplication::setActiveWindow(&window);
        // Both fields are looked up by object name and stay null if the editor has no such child.
        name = editor->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        description = editor->findChild<QPlainTextEdit *>(QStringLiteral("descriptionEdit"));
    }

    QWidget window;
    QEditMetadataWidget *editor;
    QLineEdit *away;
    QLineEdit *name = nullptr;
    QPlainTextEdit *description = nullptr;
};

} // namespace

QSharedPointer<CTest> tst_TestInfo::makePlateTest()
{
    // Adding the plates and setting a description may push commands. Clearing the stack and
    // marking it clean afterwards means that every count, index and isClean check in a case sees
    // only that case's own commands.
    QSharedPointer<CTest> test = m_environment->makeTest();
    CPlates *plates = test->plateList();
    const int first = plates->add(QStringLiteral("Plate 1"));
    plates->add(QStringLiteral("Plate 2"));
    plates->changeDescription(first, QStringLiteral("first"));
    test->undoStack()->clear();
    test->undoStack()->setClean();
    return test;
}

void tst_TestInfo::metadataFields()
{
    QSharedPointer<CTest> test = makePlateTest();
    CPlates *plates = test->plateList();
    const int id = plates->ids().at(0);
    // The third argument false gives a disabled editor whose fields still show the plate's name,
    // description, creator and creation time.
    QEditMetadataWidget editor(id, plates, false);
    QVERIFY(!editor.isEnabled());
    const auto *name = editor.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    const auto *description = editor.findChild<QPlainTextEdit *>(QStringLiteral("descriptionEdit"));
    QCOMPARE(name->text(), QStringLiteral("Plate 1"));
    QCOMPARE(description->toPlainText(), QStringLiteral("first"));
    // The creator and time are compared with the plate record itself, and the time is formatted as
    // Qt::TextDate, so the check holds whoever runs the test and whenever.
    QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("createdByEdit"))->text(), plates->find(id)->createdBy());
    QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("dateTimeEdit"))->text(),
             plates->find(id)->createdOn().toString(Qt::TextDate));
    QVERIFY(editor.findChild<QLineEdit *>(QStringLiteral("createdByEdit"))->isReadOnly());
    QVERIFY(editor.findChild<QLineEdit *>(QStringLiteral("dateTimeEdit"))->isReadOnly());
    // Without context menus and without the description's own undo and redo, the field keeps no
    // edit history of its own; metadataUndoKey shows the Undo key then acting on the test's stack
    // instead.
    QCOMPARE(name->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(description->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!description->isUndoRedoEnabled());
    QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("descriptionLabel"))->text(), QStringLiteral("Description:"));

    // A second editor on the same plate and manager can exist alongside the first.
    QEditMetadataWidget enabled(id, plates, true);
    QVERIFY(enabled.isEnabled());
}

void tst_TestInfo::metadataRename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("pushed");
    // Return or moving the focus away finishes the edit.
    QTest::addColumn<bool>("byFocus");

    // The rows fix the rename rules. Typed text is trimmed before use. A name that is empty, only
    // blanks, unchanged, or exactly another plate's name pushes nothing, and the field goes back
    // to "Plate 1". The clash check is case-sensitive, so "plate 2" is accepted.
    QTest::newRow("unchanged, focus out") << "Plate 1" << "Plate 1" << false << true;
    QTest::newRow("unchanged, Return") << "Plate 1" << "Plate 1" << false << false;
    QTest::newRow("trimmed") << "  Assay A  " << "Assay A" << true << false;
    QTest::newRow("trimmed, focus out") << " Assay B" << "Assay B" << true << true;
    QTest::newRow("cleared") << "" << "Plate 1" << false << false;
    QTest::newRow("blanks only") << "   " << "Plate 1" << false << true;
    QTest::newRow("another plate's name") << "Plate 2" << "Plate 1" << false << false;
    QTest::newRow("another plate's name, other case") << "plate 2" << "plate 2" << true << false;
}

void tst_TestInfo::metadataRename()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, pushed);
    QFETCH(bool, byFocus);

    QSharedPointer<CTest> test = makePlateTest();
    MetadataScene scene(test);
    // Focus and key events only reach the field once the window is really active.
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    QTest::mouseClick(scene.name, Qt::LeftButton);
    QTRY_VERIFY(scene.name->hasFocus());
    // Selecting all and pressing Delete empties the field first, so the typed text replaces the
    // whole name. An empty typed string then leaves the field empty.
    scene.name->selectAll();
    QTest::keyClick(scene.name, Qt::Key_Delete);
    QTest::keyClicks(scene.name, typed);
    if (byFocus)
        scene.away->setFocus();
    else
        QTest::keyClick(scene.name, Qt::Key_Return);

    QUndoStack *stack = test->undoStack();
    QCOMPARE(scene.name->text(), shown);
    // A committed rename pushes exactly one "Rename" command and writes one audit message. A
    // rejected rename does neither.
    QCOMPARE(stack->count(), pushed ? 1 : 0);
    QCOMPARE(topText(stack), pushed ? QStringLiteral("Rename") : QString());
    QCOMPARE(test->auditTrail()->messages().size(), pushed ? 1 : 0);
    // currentNames lists the plates in their order, so only the first entry may change; the second
    // plate keeps "Plate 2" in every row.
    QCOMPARE(test->plateList()->currentNames(), (QStringList{pushed ? shown : QStringLiteral("Plate 1"), "Plate 2"}));
    // Leaving the field afterwards adds nothing.
    scene.away->setFocus();
    // A second focus-out after Return or focus-out must not commit the same name again.
    QCOMPARE(stack->count(), pushed ? 1 : 0);
}

void tst_TestInfo::metadataNameLimit()
{
    QSharedPointer<CTest> test = makePlateTest();
    MetadataScene scene(test);
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    scene.name->setFocus();
    scene.name->selectAll();
    // Typing 101 characters leaves 100: the field's maximum length drops the last key press.
    QTest::keyClicks(scene.name, QString(101, QLatin1Char('x')));
    QCOMPARE(scene.name->text(), QString(100, QLatin1Char('x')));
    QTest::keyClick(scene.name, Qt::Key_Return);
    // The 100-character name is accepted as it is, with nothing cut off.
    QCOMPARE(test->plateList()->currentNames().first(), QString(100, QLatin1Char('x')));
}

void tst_TestInfo::metadataDescription()
{
    QSharedPointer<CTest> test = makePlateTest();
    const int id = test->plateList()->ids().at(0);
    MetadataScene scene(test);
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));

    // Typed but not committed until the field loses the focus.
    scene.description->setFocus();
    QTRY_VERIFY(scene.description->hasFocus());
    scene.description->selectAll();
    QString typed;
    // 1200 characters cycling through a to z, longer than the 1000 kept below.
    for (int i = 0; i < 1200; ++i)
        typed.append(QLatin1Char('a' + i % 26));
    QTest::keyClicks(scene.description, typed);
    // Keystrokes alone push nothing; the description is committed only on focus-out.
    QCOMPARE(test->undoStack()->count(), 0);
    scene.away->setFocus();
    QTRY_VERIFY(!scene.description->hasFocus());

    // That single focus-out pushes one "Change Description" command. The stored description, the
    // field and the audit message's after value all hold the first 1000 of the 1200 typed
    // characters.
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(topText(test->undoStack()), QStringLiteral("Change Description"));
    QCOMPARE(test->plateList()->find(id)->description(), typed.left(1000));
    QCOMPARE(scene.description->toPlainText(), typed.left(1000));
    QCOMPARE(test->auditTrail()->messages().size(), 1);
    QCOMPARE(test->auditTrail()->messages().constFirst().after().toString(), typed.left(1000));

    // In and out again without a change: nothing.
    scene.description->setFocus();
    QTRY_VERIFY(scene.description->hasFocus());
    scene.away->setFocus();
    QTRY_VERIFY(!scene.description->hasFocus());
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->auditTrail()->messages().size(), 1);
}

void tst_TestInfo::metadataUndoKey()
{
    QSharedPointer<CTest> test = makePlateTest();
    MetadataScene scene(test);
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    scene.name->setFocus();
    QTRY_VERIFY(scene.name->hasFocus());
    scene.name->selectAll();
    QTest::keyClicks(scene.name, QStringLiteral("Renamed"));
    QTest::keyClick(scene.name, Qt::Key_Return);
    QCOMPARE(test->plateList()->currentNames().first(), QStringLiteral("Renamed"));
    QCOMPARE(test->auditTrail()->messages().size(), 1);

    // The Undo key in the name field acts on the test's stack: the count stays 1 with the index
    // back at 0. The name returns to "Plate 1" in both the manager and the field, and the audit
    // message is removed. The stack is clean again because makePlateTest marked index 0 clean.
    QTest::keySequence(scene.name, QKeySequence::Undo);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->index(), 0);
    QCOMPARE(test->plateList()->currentNames().first(), QStringLiteral("Plate 1"));
    QCOMPARE(scene.name->text(), QStringLiteral("Plate 1"));
    QCOMPARE(test->auditTrail()->messages().size(), 0);
    QVERIFY(test->undoStack()->isClean());
}

void tst_TestInfo::metadataFollowsUndo()
{
    QSharedPointer<CTest> test = makePlateTest();
    CPlates *plates = test->plateList();
    const int id = plates->ids().at(0);
    const int other = plates->ids().at(1);
    // The editor is never shown here; it is updated by the manager's changes alone.
    QEditMetadataWidget editor(id, plates, true);
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    auto *description = editor.findChild<QPlainTextEdit *>(QStringLiteral("descriptionEdit"));
    // Changes made elsewhere reach the fields; the other plate's do not.
    plates->rename(id, QStringLiteral("Moved"), false);
    QCOMPARE(name->text(), QStringLiteral("Moved"));
    // name() reports the same value as the field after a change made outside the editor.
    QCOMPARE(editor.name(), QStringLiteral("Moved"));
    plates->changeDescription(id, QStringLiteral("new"));
    QCOMPARE(description->toPlainText(), QStringLiteral("new"));
    // Changes to the second plate must leave this editor's fields as they are.
    plates->rename(other, QStringLiteral("Elsewhere"), false);
    plates->changeDescription(other, QStringLiteral("not mine"));
    QCOMPARE(name->text(), QStringLiteral("Moved"));
    QCOMPARE(description->toPlainText(), QStringLiteral("new"));
}

void tst_TestInfo::initTestCase()
{
    // If the environment cannot be built, QVERIFY2 prints its error and fails initTestCase, and
    // QtTest then runs none of the other cases.
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

QSharedPointer<CTest> tst_TestInfo::makeTest()
{
    // Three analytes are added in order, each with a marker number, an original name "Orig n", the
    // units "pg/mL" and a precision of 2.
    QSharedPointer<CTest> test = m_environment->makeTest();
    CAnalytes *analytes = test->analyteList();
    const QStringList names = {"IL-6", "TNF", "IL-10"};
    const QList<int> markers = {12, 30, 45};
    for (int i = 0; i < names.size(); ++i) {
        const int id = analytes->add(names.at(i));
        analytes->setMarkerNumber(id, markers.at(i));
        analytes->setOriginalName(id, QStringLiteral("Orig %1").arg(i + 1));
        analytes->setUnits(id, QStringLiteral("pg/mL"));
        analytes->setPrecision(id, 2);
    }
    // Clearing and marking the stack clean makes each case start from zero commands, whatever the
    // set-up calls pushed.
    test->undoStack()->clear();
    test->undoStack()->setClean();
    return test;
}

void tst_TestInfo::headerRows_data()
{
    QTest::addColumn<QList<InfoItem>>("items");
    QTest::addColumn<QStringList>("rows");

    using T = InfoItem::InfoType;
    // The first three rows fix the colon rule. A colon is appended unless the key already ends
    // with one, and an empty key gets neither a colon nor a label widget.
    QTest::newRow("key gains a colon") << QList<InfoItem>{InfoItem("Batch", "B-7")} << QStringList{"Batch:|line|B-7"};
    QTest::newRow("key keeps its one colon")
        << QList<InfoItem>{InfoItem("Batch:", "B-7")} << QStringList{"Batch:|line|B-7"};
    QTest::newRow("empty key, no colon") << QList<InfoItem>{InfoItem("", "x")} << QStringList{"|line|x"};
    // A single-value item with no values shows a plain label field. With several values, only the
    // first one is shown, in a read-only line.
    QTest::newRow("single, no values")
        << QList<InfoItem>{InfoItem("Operator", {}, T::SingleValue)} << QStringList{"Operator:|label|"};
    QTest::newRow("single, one value")
        << QList<InfoItem>{InfoItem("Operator", {"ann"}, T::SingleValue)} << QStringList{"Operator:|line|ann"};
    QTest::newRow("single, three values shows the first")
        << QList<InfoItem>{InfoItem("Operator", {"ann", "bob", "cy"}, T::SingleValue)}
        << QStringList{"Operator:|line|ann"};
    // In a table item, values up to the first RE are column labels and each later RE ends one row.
    // With no RE at all every value is a label, and two RE in a row keep an empty row.
    QTest::newRow("table, no values")
        << QList<InfoItem>{InfoItem("Kit", {}, T::Table)} << QStringList{"Kit:|table|"};
    QTest::newRow("table without row ends: all labels")
        << QList<InfoItem>{InfoItem("Kit", {"A", "B", "C"}, T::Table)} << QStringList{"Kit:|table|A,B,C"};
    QTest::newRow("table A B / 1 2 / 3")
        << QList<InfoItem>{InfoItem("Kit", {"A", "B", RE, "1", "2", RE, "3"}, T::Table)}
        << QStringList{"Kit:|table|A,B;1,2;3"};
    QTest::newRow("table, empty row kept")
        << QList<InfoItem>{InfoItem("Kit", {"A", RE, "1", RE, RE, "2", RE}, T::Table)}
        << QStringList{"Kit:|table|A;1;;2"};
    // A multi-line item keeps the line breaks inside its value and shows them in a read-only text
    // block, which is empty when there is no value.
    QTest::newRow("text block keeps line breaks")
        << QList<InfoItem>{InfoItem("Notes", {"line 1\nline 2"}, T::MultiLine)}
        << QStringList{"Notes:|text|line 1\nline 2"};
    QTest::newRow("text block without value")
        << QList<InfoItem>{InfoItem("Notes", {}, T::MultiLine)} << QStringList{"Notes:|text|"};
    // static_cast<T>(3) is a type value outside the named ones. Such an item adds no row, and the
    // items around it keep their order.
    QTest::newRow("type 3 leaves no trace, order kept")
        << QList<InfoItem>{InfoItem("First", "1"), InfoItem("Odd", {"x"}, static_cast<T>(3)), InfoItem("Last", "2")}
        << QStringList{"First:|line|1", "Last:|line|2"};
}

void tst_TestInfo::headerRows()
{
    QFETCH(QList<InfoItem>, items);
    QFETCH(QStringList, rows);
    // A default-built header starts with no rows; addHeaderItems appends one row per known item,
    // in list order.
    TestInfoHeader header;
    header.addHeaderItems(items);
    QCOMPARE(formRows(header), rows);
    // Nothing of an unknown item is left behind, not even a label.
    for (const QLabel *label : header.findChildren<QLabel *>())
        QVERIFY(!label->text().startsWith(QLatin1String("Odd")));
}

// A key is the file's text: markup in it shows as the characters it is,
// and "&" marks no shortcut.
void tst_TestInfo::markupKeyShowsAsText()
{
    // A key full of markup and an ampersand, used for all four item kinds, so that label, line,
    // label field, text block and table cells are all checked for plain text.
    const QString key = QStringLiteral("<h1>BIG</h1><img src=\"file:///tmp/quorin-no-such.png\"> R&D");
    TestInfoHeader header;
    header.addHeaderItems({InfoItem(key, QStringLiteral("<b>one</b>")), InfoItem(key, {}, InfoItem::SingleValue),
                           InfoItem(key, {QStringLiteral("<i>two</i>")}, InfoItem::MultiLine),
                           InfoItem(key, {QStringLiteral("<b>A</b>"), RE, QStringLiteral("<i>1</i>"), RE},
                                    InfoItem::Table)});
    const QString label = key + QLatin1Char(':');
    // The values come back as their literal characters in every field kind, tags included.
    QCOMPARE(formRows(header), (QStringList{label + "|line|<b>one</b>", label + "|label|", label + "|text|<i>two</i>",
                                            label + "|table|<b>A</b>;<i>1</i>"}));
    // Shown at a fixed size so the labels are laid out and their size hints are real.
    header.resize(1200, 600);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    auto *form = header.findChild<QFormLayout *>(QStringLiteral("formLayout"));
    for (int row = 0; row < form->rowCount(); ++row) {
        // Every row has a label widget here, because the key is never empty.
        const auto *shown = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QVERIFY(shown);
        // Plain text format and no buddy together mean the "&" sets up no keyboard shortcut.
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QVERIFY(!shown->buddy());
        // As wide as its characters: rendered, the markup would leave "BIG"
        // and a picture.
        QVERIFY2(shown->sizeHint().width() >= shown->fontMetrics().horizontalAdvance(label),
                 qPrintable(QString::number(shown->sizeHint().width())));
    }
}

// A header item of a million characters is cut where the file enters, with
// a warning: the page then holds no more than the bound in any widget.
void tst_TestInfo::longHeaderItemCutAtEntry()
{
    // A million-character value in four places: the BatchDescription value, the Operator value,
    // one key, and the second value of ProtocolPlate. The Results section after them gives the
    // reader data to load.
    const QByteArray million(1000000, 'b');
    const QByteArray csv = "Program,xPONENT\r\nBatchDescription," + million + "\r\nOperator," + million
                           + "\r\n" + million + ",key\r\nProtocolPlate,Name," + million
                           + "\r\nResults\r\nDataType:,Median\r\nLocation,Sample,IL-6,Total Events\r\n"
                             "\"1(1,A1)\",Standard1,100,50\r\n";
    QSharedPointer<CTest> test = m_environment->makeTest();
    XPonentCsvReader reader(csv);
    QVERIFY(reader.load(*test));

    const int bound = OutsideText::MAX_HEADER_LENGTH;
    // The expected cut text is bound minus one of the original characters followed by one marker
    // character, so it is exactly bound characters long.
    const QString cut = QString(bound - 1, u'b') + QChar(0x2026);
    QStringList keys;
    for (const InfoItem &item : test->dataFileHeader()) {
        keys << item.key();
        QVERIFY(item.key().size() <= bound);
        for (const QString &value : item.values())
            QVERIFY(value.size() <= bound);
    }
    // All five header items survive in file order; only the over-long key is replaced by its cut
    // form.
    QCOMPARE(keys, (QStringList{"Program", "BatchDescription", "Operator", cut, "ProtocolPlate"}));
    QCOMPARE(test->dataFileHeader().at(1).value(), cut);
    QCOMPARE(test->dataFileHeader().at(2).value(), cut);
    // Each of the four cuts gives one warning starting "The header item \"", and the first one
    // names BatchDescription.
    const QStringList warnings = reader.warnings().filter(QStringLiteral("The header item \""));
    QCOMPARE(warnings.size(), 4);
    QCOMPARE(warnings.first(), QStringLiteral("The header item \"BatchDescription\" was changed: its text was cut "
                                              "to 4096 characters"));

    // On the page the longest text of any widget is exactly the bound, so nothing shown was cut a
    // second time or left longer.
    QTestInfoWidget page(test);
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(longestText(page), qsizetype(bound));
    // The page's first plain text edit is expected to show the cut text in full.
    const auto *text = page.findChild<QPlainTextEdit *>();
    QVERIFY(text);
    QCOMPARE(text->toPlainText(), cut);
}

// An item that reaches the page another way is cut there: no widget lays
// out more than the bound.
void tst_TestInfo::longHeaderItemCutOnThePage()
{
    // The same million characters given straight to the header, as key and value, in a text block
    // and in table cells, must be cut by the page itself.
    const QString million(1000000, u'x');
    TestInfoHeader header;
    header.addHeaderItems({InfoItem(million, million), InfoItem(QStringLiteral("Text"), {million}, InfoItem::MultiLine),
                           InfoItem(QStringLiteral("Table"), {million, RE, million, RE}, InfoItem::Table)});
    QCOMPARE(longestText(header), qsizetype(OutsideText::MAX_HEADER_LENGTH));
    const QString cut = QString(OutsideText::MAX_HEADER_LENGTH - 1, u'x') + QChar(0x2026);
    // The cut key is shown without a colon, so the label stays at the bound; a key of normal
    // length still gets its colon, as in "Text:".
    QCOMPARE(formRows(header), (QStringList{cut + "|line|" + cut, "Text:|text|" + cut,
                                            "Table:|table|" + cut + ";" + cut}));
}

void tst_TestInfo::headerTableIsReadOnlyAndCopyable()
{
    TestInfoHeader header;
    // Two labels, then rows "1,2" and "3,4"; the last RE closes the second row.
    header.addHeaderItem(InfoItem("Kit", {"A", "B", RE, "1", "2", RE, "3", "4", RE}, InfoItem::Table));
    QTableView *view = onlyTable(header);
    QVERIFY(view);
    // The table is a QCopyableTableView, and no edit trigger opens an editor on it.
    QVERIFY(qobject_cast<QCopyableTableView *>(view));
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(view->verticalHeader()->isHidden());
    QVERIFY(view->horizontalHeader()->stretchLastSection());
    // Every row shows: the minimum height holds the rows and the header.
    int rows = 0;
    for (int r = 0; r < view->verticalHeader()->count(); ++r)
        rows += view->verticalHeader()->sectionSize(r);
    // The header height is added to the height of every row section, so that the whole table shows
    // without scrolling.
    QVERIFY(view->minimumHeight() >= rows + view->horizontalHeader()->height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    // A double click opens no editor.
    const QRect cell = view->visualRect(view->model()->index(0, 0));
    // A real double click on a shown cell, so the check covers the view's edit triggers as the
    // user meets them.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(!view->indexWidget(view->model()->index(0, 0)));
    QVERIFY(!view->findChild<QLineEdit *>());
    // Header labels are not model rows: row 1 is "3,4", so cell (1,1) is "4".
    QCOMPARE(view->model()->data(view->model()->index(1, 1)).toString(), QStringLiteral("4"));
}

void tst_TestInfo::sourceFileRowFirst()
{
    QSharedPointer<CTest> test = makeTest();
    // An empty path still gives a "Source File Name" row, placed before the file's own header
    // items, holding an empty read-only line.
    test->setDataFilePath(QString());
    test->setDataFileHeader({InfoItem("Reader", "R-2"), InfoItem("Kit", {"A", RE, "1"}, InfoItem::Table)});
    QTestInfoWidget page(test);
    const auto *header = page.findChild<TestInfoHeader *>(QStringLiteral("m_testInfoHeader"));
    QVERIFY(header);
    QCOMPARE(formRows(*header), (QStringList{"Source File Name:|line|", "Reader:|line|R-2", "Kit:|table|A;1"}));

    QSharedPointer<CTest> named = makeTest();
    // A test with no header items gets just the source file row, showing the path.
    named->setDataFilePath(QStringLiteral("/data/run 7.csv"));
    QTestInfoWidget other(named);
    QCOMPARE(formRows(*other.findChild<TestInfoHeader *>()),
             QStringList{"Source File Name:|line|/data/run 7.csv"});
}

void tst_TestInfo::pageSwitchAndToolbar()
{
    QTestInfoWidget page(makeTest());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *options = page.findChild<QListWidget *>(QStringLiteral("m_testInfoOptions"));
    auto *stack = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // The page list starts with "Test Info" selected and its page current.
    QCOMPARE(options->count(), 2);
    QCOMPARE(options->item(0)->text(), QStringLiteral("Test Info"));
    QCOMPARE(options->item(1)->text(), QStringLiteral("Analytes"));
    QVERIFY(options->item(0)->isSelected());
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("m_testInfoPage"));

    // A click on the second item shows the analyte table page; a click on the first brings the
    // info page back.
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(1)).center());
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("m_renameAnalyteTable"));
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(0)).center());
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("m_testInfoPage"));

    // The page offers only "N/A" as filter options and hides the toolbar it is given, even one
    // already shown.
    QCOMPARE(page.getMultiAnalyteFilterOptions(), QList<QString>{"N/A"});
    QCOMPARE(page.viewName(), QStringLiteral("Test Info"));
    QToolBar bar;
    bar.show();
    page.configureActionBar(&bar);
    QVERIFY(bar.isHidden());
}

void tst_TestInfo::tableContents()
{
    QSharedPointer<CTest> test = makeTest();
    RenameAnalytesTableModel model(test);
    // The tester checks the model's consistency on every change for as long as it lives.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 5);
    // The columns are original name, current name, marker number, units and precision, with the
    // marker as an int.
    const QList<QVariant> first = {"Orig 1", "IL-6", 12, "pg/mL", 2};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(model.data(model.index(0, column)), first.at(column));
    QCOMPARE(model.data(model.index(2, 2)), QVariant(45));
    QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole), QVariant());
    // Only current name, units and precision can be edited; the original name and marker are
    // fixed.
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const QList<Qt::ItemFlags> flags = {fixed, editable, fixed, editable, editable};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(model.flags(model.index(1, column)), flags.at(column));
    // The model gives no vertical header text.
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
}

// A pasted name or unit with characters no file can hold: kept without them.
void tst_TestInfo::tableNamesMadeWritable()
{
    QSharedPointer<CTest> test = makeTest();
    RenameAnalytesTableModel model(test);
    // The control character is dropped and the unpaired surrogate becomes the replacement
    // character, as the stored name shows.
    const QString pasted = QStringLiteral("IL-") + QChar(0x01) + QStringLiteral("7") + QChar(0xD800);
    QVERIFY(model.setData(model.index(0, 1), pasted, Qt::EditRole));
    // The trailing CR and LF are dropped from the units, and each change pushes its own command.
    QVERIFY(model.setData(model.index(0, 3), QStringLiteral("ng/mL\r\n"), Qt::EditRole));
    const CAnalyteData *analyte = test->analyteList()->at(0);
    QCOMPARE(analyte->name(), QStringLiteral("IL-7") + QChar(QChar::ReplacementCharacter));
    QCOMPARE(analyte->units(), QStringLiteral("ng/mL"));
    QCOMPARE(test->undoStack()->count(), 2);
    // Nothing left to rename: the cleaned name is the current one.
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("IL-7") + QChar(0xD800), Qt::EditRole));
    QCOMPARE(test->undoStack()->count(), 2);
}

void tst_TestInfo::emptyTest()
{
    QSharedPointer<CTest> test = m_environment->makeTest();
    // A test without analytes gives no rows but still five named columns.
    RenameAnalytesTableModel model(test);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Original Name", "Current Name", "ID", "Units", "Precision"}));
}

void tst_TestInfo::typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling first makes visualRect return an on-screen rectangle. The first click selects the
    // cell and the double click opens the delegate's editor.
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // The delegate's editor sits on the viewport.
    QWidget *editor = nullptr;
    // The last line edit or spin box found is taken; the view holds at most one open editor at a
    // time.
    for (QWidget *child : view->viewport()->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QSpinBox *>(child))
            editor = child;
    }
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->selectAll();
        QTest::keyClicks(spin, text);
    } else {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY(line);
        line->selectAll();
        // For empty text, Delete on the selected text clears the line, because keyClicks with an
        // empty string would type nothing.
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            QTest::keyClicks(line, text);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on a queued call.
    QTRY_VERIFY(view->viewport()->findChildren<QLineEdit *>().isEmpty()
                && view->viewport()->findChildren<QSpinBox *>().isEmpty());
}

void tst_TestInfo::edits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    // Empty: nothing pushed.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("records");
    QTest::addColumn<QVariant>("shown");

    // Renames add no audit message in these rows, while units and precision add one. A rename to
    // another name in a different case is accepted, and a trailing blank is kept. The same name,
    // an empty one or another analyte's exact name pushes nothing, and the cell shows the old
    // name.
    QTest::newRow("rename") << 0 << 1 << "IL-6 high" << "Rename Analyte" << 0 << QVariant("IL-6 high");
    QTest::newRow("rename, other case of another name") << 0 << 1 << "tnf" << "Rename Analyte" << 0 << QVariant("tnf");
    QTest::newRow("rename, trailing blank kept") << 1 << 1 << "TNF " << "Rename Analyte" << 0 << QVariant("TNF ");
    QTest::newRow("rename, same name") << 0 << 1 << "IL-6" << "" << 0 << QVariant("IL-6");
    QTest::newRow("rename, empty") << 0 << 1 << "" << "" << 0 << QVariant("IL-6");
    QTest::newRow("rename, another's name") << 0 << 1 << "IL-10" << "" << 0 << QVariant("IL-6");
    QTest::newRow("units") << 1 << 3 << "ng/mL" << "Change Units of Measure" << 1 << QVariant("ng/mL");
    QTest::newRow("units, empty accepted") << 1 << 3 << "" << "Change Units of Measure" << 1 << QVariant("");
    QTest::newRow("units, same") << 1 << 3 << "pg/mL" << "" << 0 << QVariant("pg/mL");
    QTest::newRow("precision") << 2 << 4 << "5" << "Set Precision" << 1 << QVariant(5);
    QTest::newRow("precision, same") << 2 << 4 << "2" << "" << 0 << QVariant(2);
}

void tst_TestInfo::edits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(int, records);
    QFETCH(QVariant, shown);

    QSharedPointer<CTest> test = makeTest();
    // The analyte is found again later by this id rather than by row.
    const int id = test->analyteList()->ids().at(row);
    const QStringList namesBefore = test->analyteList()->currentNames();
    QTestInfoWidget page(test);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *view = page.findChild<QTableView *>(QStringLiteral("m_tableView"));
    // Index 1 is the analyte table page. The active window is needed so that the editor receives
    // the keys.
    page.findChild<QStackedWidget *>()->setCurrentIndex(1);
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int recordsBefore = test->auditTrail()->messages().size();

    typeIntoCell(view, row, column, typed);

    QUndoStack *stack = test->undoStack();
    QCOMPARE(stack->count(), command.isEmpty() ? 0 : 1);
    QCOMPARE(topText(stack), command);
    // The stack is clean only when nothing was pushed, because makeTest marked the empty stack
    // clean.
    QCOMPARE(stack->isClean(), command.isEmpty());
    QCOMPARE(test->auditTrail()->messages().size() - recordsBefore, records);
    QCOMPARE(view->model()->data(view->model()->index(row, column)), shown);
    const CAnalyteData *analyte = test->analyteList()->find(id);
    // The value in the analytes manager must match the cell: the name for column 1, the units for
    // column 3, otherwise the precision.
    const QVariant stored = column == 1 ? QVariant(analyte->name())
        : column == 3                   ? QVariant(analyte->units())
                                        : QVariant(analyte->precision());
    QCOMPARE(stored, shown);
    // A rejected rename leaves every analyte's name as it was, not just this row's.
    if (command.isEmpty() && column == 1)
        QCOMPARE(test->analyteList()->currentNames(), namesBefore);
}

void tst_TestInfo::precisionEditorRange()
{
    QSharedPointer<CTest> test = makeTest();
    RenameAnalytesTableModel model(test);
    AnalytesTableDelegate delegate;
    QWidget parent;
    const QStyleOptionViewItem option;
    // Declared after parent, so each unique_ptr deletes its editor before parent is destroyed.
    std::unique_ptr<QWidget> precision(delegate.createEditor(&parent, option, model.index(0, 4)));
    auto *spin = qobject_cast<QSpinBox *>(precision.get());
    QVERIFY(spin);
    // Precision editor 0 to 6, name editor at most 100 characters, units editor at most 10.
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 6);
    std::unique_ptr<QWidget> name(delegate.createEditor(&parent, option, model.index(0, 1)));
    QCOMPARE(qobject_cast<QLineEdit *>(name.get())->maxLength(), 100);
    std::unique_ptr<QWidget> units(delegate.createEditor(&parent, option, model.index(0, 3)));
    QCOMPARE(qobject_cast<QLineEdit *>(units.get())->maxLength(), 10);

    // Past the editor, the model itself refuses an overlong name (a name
    // the manager would refuse never reaches the stack).
    QVERIFY(!model.setData(model.index(0, 1), QString(101, QLatin1Char('n'))));
    QCOMPARE(test->undoStack()->count(), 0);
    QVERIFY(model.setData(model.index(0, 1), QString(100, QLatin1Char('n'))));
    QCOMPARE(test->analyteList()->find(test->analyteList()->ids().at(0))->name(), QString(100, QLatin1Char('n')));
    // Read-only columns hand nothing over.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
    QVERIFY(!model.setData(model.index(0, 2), 99));
    QCOMPARE(test->undoStack()->count(), 1);
}

void tst_TestInfo::editorClosedUnchanged_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("ending"); // "Return" or "focus" (a click on another cell)

    // Each ending gets one row for the precision column and one for the units column.
    for (const char *ending : {"Return", "focus"}) {
        QTest::newRow(qPrintable(QStringLiteral("precision above the editor's range, %1").arg(QLatin1String(ending))))
            << 4 << QString::fromLatin1(ending);
        QTest::newRow(qPrintable(QStringLiteral("units longer than the editor takes, %1").arg(QLatin1String(ending))))
            << 3 << QString::fromLatin1(ending);
    }
}

// A test file may hold a precision or units the editors cannot show (the
// spin box stops at 6, the units field at 10 characters): an editor opened
// on them and closed without typing changes nothing.
void tst_TestInfo::editorClosedUnchanged()
{
    QFETCH(int, column);
    QFETCH(QString, ending);
    QSharedPointer<CTest> test = makeTest();
    const int id = test->analyteList()->ids().at(1);
    // Precision 8 is above the spin box's 6, and "picogram per mL" has 15 characters, more than
    // the units field takes.
    test->analyteList()->setPrecision(id, 8);
    test->analyteList()->setUnits(id, QStringLiteral("picogram per mL"));
    QTestInfoWidget page(test);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *view = page.findChild<QTableView *>(QStringLiteral("m_tableView"));
    page.findChild<QStackedWidget *>()->setCurrentIndex(1);
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    const int recordsBefore = test->auditTrail()->messages().size();

    const QModelIndex index = view->model()->index(1, column);
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    // indexWidget gives the editor the double click opened, and null once it has closed.
    QWidget *editor = view->indexWidget(index);
    QVERIFY(editor);
    if (ending == QLatin1String("Return"))
        QTest::keyClick(editor, Qt::Key_Return);
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index.siblingAtColumn(0)).center());
    QTRY_VERIFY(!view->indexWidget(index));
    // Processing events after the editor closes lets any queued commit run before the checks
    // below.
    QCoreApplication::processEvents();

    QCOMPARE(test->undoStack()->count(), 0);
    QVERIFY(test->undoStack()->isClean());
    QCOMPARE(test->auditTrail()->messages().size(), recordsBefore);
    const CAnalyteData *analyte = test->analyteList()->find(id);
    QCOMPARE(analyte->precision(), 8);
    QCOMPARE(analyte->units(), QStringLiteral("picogram per mL"));
}

void tst_TestInfo::undoUpdatesCellWithoutReset()
{
    QSharedPointer<CTest> test = makeTest();
    RenameAnalytesTableModel model(test);
    // The spies show whether undo and redo reach the view by cell updates or by a reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("TNF-a")));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("TNF-a"));
    test->undoStack()->undo();
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("TNF"));
    test->undoStack()->redo();
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("TNF-a"));
    QCOMPARE(resets.count(), 0);
    // At least three dataChanged signals come from the edit, the undo and the redo. The last one
    // covers exactly cell (1,1), and no reset happens.
    QVERIFY(changes.count() >= 3);
    const QModelIndex top = changes.last().at(0).toModelIndex();
    QCOMPARE(top, model.index(1, 1));
    QCOMPARE(changes.last().at(1).toModelIndex(), model.index(1, 1));
}

void tst_TestInfo::unknownIdIgnored()
{
    QSharedPointer<CTest> test = makeTest();
    RenameAnalytesTableModel model(test);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // An analyte added after the model was built has no row.
    const int late = test->analyteList()->add(QStringLiteral("Late"));
    test->analyteList()->setUnits(late, QStringLiteral("U"));
    test->analyteList()->setPrecision(late, 4);
    test->analyteList()->rename(late, QStringLiteral("Later"), true);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(model.rowCount(), 3);
}

void tst_TestInfo::validator_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");

    // "Plate 1" is a prefix of "Plate 10", so the rows tell an exact match from a beginning.
    const QStringList plates = {"Plate 1", "Plate 10"};
    // An exact match is Acceptable, and a prefix of an option or empty input is Intermediate.
    // Anything else, including another case, is Invalid. With no options even empty input is
    // Invalid.
    QTest::newRow("equal") << plates << "Plate 1" << int(QValidator::Acceptable);
    QTest::newRow("longer option equal") << plates << "Plate 10" << int(QValidator::Acceptable);
    QTest::newRow("beginning") << plates << "Pla" << int(QValidator::Intermediate);
    QTest::newRow("no match") << plates << "Plate 2" << int(QValidator::Invalid);
    QTest::newRow("empty input") << plates << "" << int(QValidator::Intermediate);
    QTest::newRow("other case") << plates << "plate 1" << int(QValidator::Invalid);
    QTest::newRow("no options") << QStringList() << "Plate 1" << int(QValidator::Invalid);
    QTest::newRow("no options, empty") << QStringList() << "" << int(QValidator::Invalid);
}

void tst_TestInfo::validator()
{
    QFETCH(QStringList, options);
    QFETCH(QString, input);
    QFETCH(int, state);
    StringListValidator validator;
    QVERIFY(validator.options().isEmpty());
    validator.setOptions(options);
    QCOMPARE(validator.options(), options);
    QString text = input;
    // A position of 2 that validate must leave as it is, along with the text.
    int pos = 2;
    QCOMPARE(int(validator.validate(text, pos)), state);
    QCOMPARE(text, input);
    QCOMPARE(pos, 2);
}


namespace {

// The analyte selection as a widget or as a dialog, driven alike.
struct AnalyteSelection
{
    // Exactly one of asDialog and asWidget is created, and self() returns whichever exists.
    explicit AnalyteSelection(bool dialog)
    {
        if (dialog)
            asDialog = new SelectAnalytesDialog(&window);
        else
            asWidget = new SelectAnalytesWidget(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(self());
        list = self()->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
    }

    QWidget *self() const { return asDialog ? static_cast<QWidget *>(asDialog) : asWidget; }
    void setTest(const QSharedPointer<CTest> &test)
    {
        // Both branches return void, so the conditional only chooses which setTest is called.
        asDialog ? asDialog->setTest(test) : asWidget->setTest(test);
    }
    QList<QString> names() const
    {
        return asDialog ? asDialog->selectedAnalyteNames() : asWidget->selectedAnalyteNames();
    }
    QList<int> ids() const { return asDialog ? asDialog->selectedAnalyteIds() : asWidget->selectedAnalyteIds(); }
    void click(const char *button) const
    {
        QTest::mouseClick(self()->findChild<QToolButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    void clickCheckBox(int row) const
    {
        // TestSupport::checkBoxCenter gives a point on the row's check box, so the click toggles
        // it instead of just selecting the item.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          TestSupport::checkBoxCenter(list, list->model()->index(row, 0)));
    }

    QWidget window;
    SelectAnalytesWidget *asWidget = nullptr;
    SelectAnalytesDialog *asDialog = nullptr;
    QListWidget *list = nullptr;
};

} // namespace

void tst_TestInfo::selectAnalytesEmpty_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::newRow("widget") << false;
    QTest::newRow("dialog") << true;
}

// Before a test is set, and for a test without analytes, the list and both
// selections are empty.
void tst_TestInfo::selectAnalytesEmpty()
{
    QFETCH(bool, dialog);
    AnalyteSelection selection(dialog);
    QCOMPARE(selection.list->count(), 0);
    QCOMPARE(selection.names(), QList<QString>());
    QCOMPARE(selection.ids(), QList<int>());
    // Select All on an empty list selects nothing.
    selection.click("m_selectAllButton");
    QCOMPARE(selection.names(), QList<QString>());
    selection.setTest(m_environment->makeTest());
    QCOMPARE(selection.list->count(), 0);
    QCOMPARE(selection.ids(), QList<int>());
}

void tst_TestInfo::selectAnalytesByClicks_data()
{
    // Reuses the same two rows, one for the widget and one for the dialog.
    selectAnalytesEmpty_data();
}

// Every analyte is checked once the test is set; the user's clicks decide
// which names and ids come back, in the analytes' order.
void tst_TestInfo::selectAnalytesByClicks()
{
    QFETCH(bool, dialog);
    QSharedPointer<CTest> test = makeTest();
    CAnalytes *analytes = test->analyteList();
    // Two more analytes without markers, which makes five rows in the analytes' order.
    analytes->add(QStringLiteral("IL-1b"));
    analytes->add(QStringLiteral("IFN-g"));
    const QStringList all = {"IL-6", "TNF", "IL-10", "IL-1b", "IFN-g"};
    const QList<int> ids = analytes->ids();
    QCOMPARE(ids.size(), 5);
    AnalyteSelection selection(dialog);
    selection.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selection.window));
    selection.setTest(test);
    QCOMPARE(selection.names(), all);
    QCOMPARE(selection.ids(), ids);
    // Check state 2 is Qt::Checked for every row once the test is set.
    for (int row = 0; row < 5; ++row)
        QCOMPARE(selection.list->item(row)->data(Qt::CheckStateRole).toInt(), 2);

    // Unchecking rows 0, 2 and 4 leaves TNF and IL-1b, with their ids from rows 1 and 3.
    for (int row : {0, 2, 4})
        selection.clickCheckBox(row);
    QCOMPARE(selection.names(), (QList<QString>{"TNF", "IL-1b"}));
    QCOMPARE(selection.ids(), (QList<int>{ids.at(1), ids.at(3)}));
    QCOMPARE(selection.list->item(0)->data(Qt::CheckStateRole).toInt(), 0);

    selection.click("m_unselectAllButton");
    QCOMPARE(selection.names(), QList<QString>());
    QCOMPARE(selection.ids(), QList<int>());
    selection.click("m_selectAllButton");
    QCOMPARE(selection.names(), all);
    QCOMPARE(selection.ids(), ids);

    // Setting the test again checks everything again.
    selection.clickCheckBox(1);
    selection.setTest(test);
    QCOMPARE(selection.names(), all);
    // The list does not follow later renames; it is a picture of the test.
    analytes->rename(ids.at(0), QStringLiteral("IL-6 new"), false);
    QCOMPARE(selection.names().first(), QStringLiteral("IL-6"));
    // Nothing of this changed the test.
    QCOMPARE(test->undoStack()->count(), 0);
}

// Rows the analytes manager no longer holds give no id; the others still
// answer by their place.
void tst_TestInfo::selectAnalytesAfterRemoval()
{
    QSharedPointer<CTest> test = makeTest();
    CAnalytes *analytes = test->analyteList();
    const QList<int> ids = analytes->ids();
    SelectAnalytesWidget widget;
    widget.setTest(test);
    // After removing the third analyte, ids come only from rows still held, while the names still
    // list all three rows from the copy.
    analytes->remove(ids.at(2));
    QCOMPARE(widget.selectedAnalyteIds(), (QList<int>{ids.at(0), ids.at(1)}));
    QCOMPARE(widget.selectedAnalyteNames(), (QList<QString>{"IL-6", "TNF", "IL-10"}));
    // Once the manager is empty, no row gives an id.
    analytes->clear();
    QCOMPARE(widget.selectedAnalyteIds(), QList<int>());
    // The test itself may go while the widget keeps its copy.
    test.reset();
    QCOMPARE(widget.selectedAnalyteNames().size(), 3);
}

void tst_TestInfo::selectAnalytesForms()
{
    SelectAnalytesWidget widget;
    // The widget's object name, title and two tool buttons with text and icons are fixed.
    QCOMPARE(widget.objectName(), QStringLiteral("SelectAnalytesWidget"));
    QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
    const auto *selectAll = widget.findChild<QToolButton *>(QStringLiteral("m_selectAllButton"));
    const auto *unselectAll = widget.findChild<QToolButton *>(QStringLiteral("m_unselectAllButton"));
    QCOMPARE(selectAll->text(), QStringLiteral("Select All"));
    QCOMPARE(unselectAll->text(), QStringLiteral("Unselect All"));
    QVERIFY(!selectAll->icon().isNull());
    QVERIFY(!unselectAll->icon().isNull());

    SelectAnalytesDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Analytes"));
    QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Select Analytes"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    dialog.show();
    // Ok accepts and hides the dialog, so it is shown again before Cancel is tried.
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.show();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // SettingsWidget is only checked for its object name and its form layout.
    SettingsWidget settings;
    QCOMPARE(settings.objectName(), QStringLiteral("SettingsWidget"));
    QVERIFY(settings.findChild<QFormLayout *>(QStringLiteral("formLayout")));
}

// QTEST_MAIN builds the application object and runs every slot. The moc include supplies the
// meta-object for a class declared in this .cpp file.
QTEST_MAIN(tst_TestInfo)
#include "tst_testinfo.moc"
