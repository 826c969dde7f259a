/*
 * Checks the report options dialog and its column options widget as a user meets them.
 * formAsDesigned builds both without a test and checks object names, titles, exact sizes, tab
 * labels and buttons, then clicks the radio button and check box and reads the widget's getters.
 * tabsAndAnswers is data-driven. Each row builds a dialog with the column and analyte tabs on or
 * off and may give it a test holding two analytes. A scripted exec answer records what is shown,
 * replays the row's user actions, and the returned code and the dialog's answers are then compared
 * with the row.
 */
#include "CAnalytes.h"
#include "CTest.h"
#include "ReportOptionsDialog.h"
#include "ReportOptionsWidget.h"
#include "ScriptedPrompts.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using Kind = TestSupport::ScriptedPrompts::Kind;

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class tst_ReportOptions : public QObject
{
    Q_OBJECT

private slots:
    void formAsDesigned();
    void tabsAndAnswers_data();
    void tabsAndAnswers();
};

void tst_ReportOptions::formAsDesigned()
{
    // Both tabs are built here, and the tab bar is expected to auto-hide, which in Qt hides it
    // only when fewer than two tabs remain.
    ReportOptionsDialog dialog(true, true);
    QCOMPARE(dialog.objectName(), QStringLiteral("ReportOptionsDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Report Options"));
    // Sizes are compared exactly, so any change to the form's geometry fails here.
    QCOMPARE(dialog.size(), QSize(409, 292));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("m_optionsTabWidget"));
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(tabs->tabBarAutoHide());
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("m_columnOptionsTab"));
    // The first tab must itself be a ReportOptionsWidget, not a page that merely contains one.
    QVERIFY(qobject_cast<ReportOptionsWidget *>(tabs->widget(0)));
    QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("m_analytesTab"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Columns"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Analytes"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // Built on its own, with no dialog around it, to check its defaults.
    ReportOptionsWidget widget;
    QCOMPARE(widget.objectName(), QStringLiteral("ReportOptionsWidget"));
    QCOMPARE(widget.size(), QSize(293, 157));
    QCOMPARE(widget.findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Column Options"));
    auto *asDisplayed = widget.findChild<QRadioButton *>(QStringLiteral("m_asDisplayedButton"));
    auto *allColumns = widget.findChild<QRadioButton *>(QStringLiteral("m_allColumnsButton"));
    auto *dontAsk = widget.findChild<QCheckBox *>(QStringLiteral("m_dontAskCheckBox"));
    QCOMPARE(asDisplayed->text(), QStringLiteral("As Displayed"));
    QCOMPARE(allColumns->text(), QStringLiteral("All Columns"));
    QCOMPARE(dontAsk->text(), QStringLiteral("Don't ask me again for this kind of report"));
    // The two choices exclude each other, and the widget reads them.
    QVERIFY(widget.columnsAsDisplayed());
    // As Displayed starts checked, so clicking All Columns must both uncheck it and turn
    // columnsAsDisplayed() false.
    allColumns->click();
    QVERIFY(!asDisplayed->isChecked());
    QVERIFY(!widget.columnsAsDisplayed());
    // The check box starts unticked, so one click must make dontAskAgain() true.
    dontAsk->click();
    QVERIFY(widget.dontAskAgain());
}

void tst_ReportOptions::tabsAndAnswers_data()
{
    // Inputs are the tabs the dialog is built with and whether it is given a test.
    QTest::addColumn<bool>("showColumns");
    QTest::addColumn<bool>("showAnalytes");
    QTest::addColumn<bool>("giveTest");
    // What the user does: "ok", "all-columns", "dont-ask", "untick-first",
    // "select-none", "cancel", "close".
    QTest::addColumn<QStringList>("actions");
    // Expectations are the tab labels seen while shown, whether the tab bar was visible, the
    // exec() code, and the column and analyte answers read afterwards.
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("tabBarShown");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("asDisplayed");
    QTest::addColumn<bool>("dontAsk");
    // Indexes into the test's analytes of the names answered.
    QTest::addColumn<QList<int>>("selected");

    const QStringList both{QStringLiteral("Columns"), QStringLiteral("Analytes")};
    const QStringList columns{QStringLiteral("Columns")};
    const QStringList analytes{QStringLiteral("Analytes")};
    // Stored as int because the result column holds exec()'s int return value.
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    // OK alone keeps the defaults: columns as displayed, don't-ask off, and both analytes ticked,
    // so every analyte starts selected.
    QTest::newRow("both-untouched") << true << true << true << QStringList{"ok"} << both << true << accepted
                                    << true << false << QList<int>{0, 1};
    // A single tab leaves the auto-hidden bar invisible; unticking item 0 leaves only index 1
    // selected.
    QTest::newRow("analytes-only") << false << true << true << QStringList{"untick-first", "ok"} << analytes
                                   << false << accepted << true << false << QList<int>{1};
    QTest::newRow("columns-only") << true << false << true << QStringList{"all-columns", "dont-ask", "ok"}
                                  << columns << false << accepted << false << true << QList<int>{0, 1};
    // Unselect-all leaves no analyte, and OK still accepts the dialog with an empty selection.
    QTest::newRow("none-selected") << false << true << true << QStringList{"select-none", "ok"} << analytes
                                   << false << accepted << true << false << QList<int>{};
    // Without a test the list has no items, so nothing can be selected.
    QTest::newRow("without-test") << true << true << false << QStringList{"ok"} << both << true << accepted
                                  << true << false << QList<int>{};
    // Cancel rejects, yet the choice made before it is still read back: all-columns gives
    // asDisplayed false.
    QTest::newRow("cancel") << true << true << true << QStringList{"all-columns", "cancel"} << both << true
                            << rejected << false << false << QList<int>{0, 1};
    // Closing the window also rejects; the don't-ask click made before it stays true.
    QTest::newRow("closed") << true << false << true << QStringList{"dont-ask", "close"} << columns << false
                            << rejected << true << true << QList<int>{0, 1};
}

void tst_ReportOptions::tabsAndAnswers()
{
    QFETCH(bool, showColumns);
    QFETCH(bool, showAnalytes);
    QFETCH(bool, giveTest);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, tabs);
    QFETCH(bool, tabBarShown);
    QFETCH(int, result);
    QFETCH(bool, asDisplayed);
    QFETCH(bool, dontAsk);
    QFETCH(QList<int>, selected);

    // The test gets two analytes; the rows refer to them by index 0 and 1 in currentNames() order.
    TestSupport::TestEnvironment environment;
    const QSharedPointer<CTest> test = environment.makeTest();
    CAnalytes *analytes = test->analyteList();
    analytes->add(QStringLiteral("IL-6 & co"));
    analytes->add(QStringLiteral("TNF"));
    const QList<QString> names = analytes->currentNames();
    QCOMPARE(names.size(), 2);

    // The two flags decide which tabs exist; rows without a test skip setTest, which leaves the
    // analyte list empty.
    ReportOptionsDialog dialog(showColumns, showAnalytes);
    if (giveTest)
        dialog.setTest(test);
    // These are filled inside the exec answer while the dialog is shown; -1 would mean the list
    // was never reached.
    QStringList shownTabs;
    bool barShown = false;
    int listed = -1;
    TestSupport::ScriptedPrompts prompts;
    // answerExec runs this callback with the dialog that exec() was asked to show, so tabs and
    // list are read at that moment, and then the row's actions run in order.
    prompts.answerExec([&](QDialog *shownDialog) {
        auto *tabWidget = shownDialog->findChild<QTabWidget *>(QStringLiteral("m_optionsTabWidget"));
        for (int i = 0; i < tabWidget->count(); ++i)
            shownTabs << tabWidget->tabText(i);
        // Read while the dialog is shown, since isVisible() is false for a widget whose window is
        // hidden.
        barShown = tabWidget->tabBar()->isVisible();
        auto *list = shownDialog->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
        listed = list->count();
        auto *buttons = shownDialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        for (const QString &action : actions) {
            if (action == QLatin1String("all-columns"))
                shownDialog->findChild<QRadioButton *>(QStringLiteral("m_allColumnsButton"))->click();
            else if (action == QLatin1String("dont-ask"))
                shownDialog->findChild<QCheckBox *>(QStringLiteral("m_dontAskCheckBox"))->click();
            else if (action == QLatin1String("untick-first"))
                list->item(0)->setCheckState(Qt::Unchecked);
            else if (action == QLatin1String("select-none"))
                shownDialog->findChild<QAbstractButton *>(QStringLiteral("m_unselectAllButton"))->click();
            else if (action == QLatin1String("ok"))
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            else if (action == QLatin1String("cancel"))
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            else if (action == QLatin1String("close"))
                shownDialog->close();
        }
    });
    // Goes through UserPrompts so the scripted answer is used; no pending answers afterwards shows
    // the callback was consumed.
    QCOMPARE(UserPrompts::instance()->exec(&dialog), result);
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(shownTabs, tabs);
    QCOMPARE(barShown, tabBarShown);
    // The list holds one row per analyte only when a test was given.
    QCOMPARE(listed, giveTest ? 2 : 0);
    QCOMPARE(dialog.columnsAsDisplayed(), asDisplayed);
    QCOMPARE(dialog.dontAskAgain(), dontAsk);
    // Without a test both answers must be empty, and the index-based check below does not apply.
    if (!giveTest) {
        QVERIFY(dialog.selectedAnalyteNames().isEmpty());
        QVERIFY(dialog.selectedAnalyteIds().isEmpty());
        return;
    }
    QList<QString> expectedNames;
    QList<int> expectedIds;
    // Names and ids are built from the same indexes, e.g. {1} gives names.at(1) and idAt(1), so
    // the two lists must stay paired in order.
    for (int index : selected) {
        expectedNames << names.at(index);
        expectedIds << analytes->idAt(index);
    }
    QCOMPARE(dialog.selectedAnalyteNames(), expectedNames);
    QCOMPARE(dialog.selectedAnalyteIds(), expectedIds);
}

QUORIN_TEST_SUITE(tst_ReportOptions)
#include "tst_reportoptions.moc"
