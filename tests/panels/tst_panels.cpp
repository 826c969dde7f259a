// The page layout widgets: collapsible sections and the side panel that
// stacks them, the splitter toggles and the navigation bar.

#include "ExpandedTreeNodeWatcher.h"
#include "FakeSecurityPolicy.h"
#include "FileNameUtilities.h"
#include "HeaderViewInfo.h"
#include "NavigationBarWidget.h"
#include "QCollapsibleWidget.h"
#include "QCollapsibleWidgetButton.h"
#include "QSidePanelWidget.h"
#include "QSplitterController.h"
#include "QuorinResources.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame *contentFrame(const QCollapsibleWidget *section)
{
    return section->findChild<QFrame *>(QStringLiteral("frame"));
}

QVBoxLayout *sectionLayout(const QSidePanelWidget &panel)
{
    return panel.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
}

int stretchOf(const QSidePanelWidget &panel, QWidget *section)
{
    QVBoxLayout *layout = sectionLayout(panel);
    return layout->stretch(layout->indexOf(section));
}

// A tree whose rows are rebuilt inside one model reset, as the results
// trees are: every top-level row has a child, so it can be expanded.
class ResettingTree : public QStandardItemModel
{
public:
    void rebuild(const QStringList &rows)
    {
        beginResetModel();
        {
            const QSignalBlocker quiet(this);
            clear();
            for (const QString &row : rows) {
                auto *item = new QStandardItem(row);
                item->appendRow(new QStandardItem(row + QStringLiteral(" child")));
                appendRow({item, new QStandardItem(QStringLiteral("x"))});
            }
        }
        endResetModel();
    }
};

QList<int> expandedRows(const QTreeView &view)
{
    QList<int> rows;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        if (view.isExpanded(view.model()->index(row, 0)))
            rows << row;
    }
    return rows;
}

} // namespace

class tst_Panels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sectionToggles();
    void releaseOutsideStillToggles_data();
    void releaseOutsideStillToggles();
    void headerButtonLook();
    void sidePanelStretches();
    void splitterToggles_data();
    void splitterToggles();
    void navigationHighlight();
    void headerViewInfo_data();
    void headerViewInfo();
    void watcherRestores_data();
    void watcherRestores();
    void watcherHashKeys();
    void nextAvailableUrl_data();
    void nextAvailableUrl();
    void changeExtension_data();
    void changeExtension();
};

void tst_Panels::initTestCase()
{
    initQuorinResources();
}

void tst_Panels::sectionToggles()
{
    QCollapsibleWidget section(QStringLiteral("Plates"), QIcon());
    auto *content = new QLabel(QStringLiteral("content"));
    section.addWidget(content);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QSignalSpy expanded(&section, &QCollapsibleWidget::expanded);
    QSignalSpy collapsed(&section, &QCollapsibleWidget::collapsed);
    QCollapsibleWidgetButton *button = section.button();
    QCOMPARE(button->text(), QStringLiteral("Plates"));
    QCOMPARE(button->toolTip(), QStringLiteral("Plates"));
    QVERIFY(section.isExpanded());
    QVERIFY(content->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!section.isExpanded());
    QVERIFY(!contentFrame(&section)->isVisible());
    QVERIFY(!content->isVisible());
    QVERIFY(button->styleSheet().contains(QLatin1String("bullet_arrow_up.png")));
    QVERIFY(!button->styleSheet().contains(QLatin1String("bullet_arrow_down_blue")));
    QCOMPARE(collapsed.count(), 1);
    QCOMPARE(expanded.count(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(section.isExpanded());
    QVERIFY(content->isVisible());
    QVERIFY(button->styleSheet().contains(QLatin1String("bullet_arrow_down_blue.png")));
    QCOMPARE(expanded.count(), 1);

    // setState moves the flag; expand()/collapse() only show and hide.
    section.collapse();
    QVERIFY(section.isExpanded());
    QVERIFY(!contentFrame(&section)->isVisible());
    section.setState(false);
    QVERIFY(!section.isExpanded());
    section.expand();
    QVERIFY(contentFrame(&section)->isVisible());
    QVERIFY(!section.isExpanded());
}

void tst_Panels::releaseOutsideStillToggles_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("toggles");
    QTest::newRow("press, release on it") << true << QPoint(5, 5) << 1;
    QTest::newRow("press, release far outside") << true << QPoint(900, 700) << 1;
    QTest::newRow("release without press") << false << QPoint(5, 5) << 0;
}

void tst_Panels::releaseOutsideStillToggles()
{
    QFETCH(bool, press);
    QFETCH(QPoint, release);
    QFETCH(int, toggles);
    QCollapsibleWidget section(QStringLiteral("Experiments"), QIcon());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QSignalSpy clicked(section.button(), &QCollapsibleWidgetButton::buttonClicked);
    QSignalSpy plainClicks(section.button(), &QToolButton::clicked);
    if (press)
        QTest::mousePress(section.button(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!section.button()->isDown());
    QTest::mouseRelease(section.button(), Qt::LeftButton, {}, release);
    QCOMPARE(clicked.count(), toggles);
    QCOMPARE(plainClicks.count(), 0);
    QCOMPARE(section.isExpanded(), toggles == 0);
    // A second release does nothing.
    QTest::mouseRelease(section.button(), Qt::LeftButton, {}, release);
    QCOMPARE(clicked.count(), toggles);
}

void tst_Panels::headerButtonLook()
{
    QCollapsibleWidgetButton button(QStringLiteral("Table Columns"), QIcon(QStringLiteral(":/resources/Edit Column-48.png")));
    QCOMPARE(button.minimumHeight(), 25);
    QCOMPARE(button.font().pointSize(), 10);
    QVERIFY(button.font().bold());
    QCOMPARE(button.popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(!button.icon().isNull());
    // Both arrows the style sheet names are in the resources.
    QVERIFY(!QIcon(QStringLiteral(":/resources/bullet_arrow_down_blue.png")).pixmap(16).isNull());
    QVERIFY(!QIcon(QStringLiteral(":/resources/bullet_arrow_up.png")).pixmap(16).isNull());
    // Collapsing twice, then expanding, gives the starting sheet back.
    const QString start = button.styleSheet();
    button.collapse();
    button.collapse();
    button.expand();
    QCOMPARE(button.styleSheet(), start);
    // The painter draws without the text in the style option (no crash at
    // a width below the minimum).
    button.resize(10, 25);
    QVERIFY(!button.grab().isNull());
}

void tst_Panels::sidePanelStretches()
{
    QSidePanelWidget panel;
    auto *first = new QLabel(QStringLiteral("one"));
    auto *second = new QLabel(QStringLiteral("two"));
    auto *third = new QLabel(QStringLiteral("three"));
    panel.addSidePanelWidget(first, QStringLiteral("One"), QIcon(), 1);
    panel.addSidePanelWidget(second, QStringLiteral("Two"), QIcon(), 3);
    panel.addSidePanelWidget(third, QStringLiteral("Three"), QIcon(), 0);
    panel.resize(266, 606);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<QCollapsibleWidget *> sections = panel.sections();
    QCOMPARE(sections.size(), 3);
    QCOMPARE(first->parentWidget()->parentWidget(), sections.at(0));
    QCOMPARE(sections.at(1)->button()->text(), QStringLiteral("Two"));
    QCOMPARE(stretchOf(panel, sections.at(0)), 1);
    QCOMPARE(stretchOf(panel, sections.at(1)), 3);
    QCOMPARE(stretchOf(panel, sections.at(2)), 0);

    auto *main = panel.findChild<QVBoxLayout *>(QStringLiteral("mainLayout"));
    for (QCollapsibleWidget *section : sections)
        QTest::mouseClick(section->button(), Qt::LeftButton);
    for (QCollapsibleWidget *section : sections)
        QCOMPARE(stretchOf(panel, section), 0);
    QCOMPARE(main->stretch(0), 0);

    QTest::mouseClick(sections.at(1)->button(), Qt::LeftButton);
    QCOMPARE(stretchOf(panel, sections.at(1)), 3);
    QCOMPARE(stretchOf(panel, sections.at(0)), 0);
    QCOMPARE(main->stretch(0), 1);
    // The expanded section takes the height the collapsed ones gave up.
    QTRY_VERIFY(sections.at(1)->height() > sections.at(0)->height());
    QTest::mouseClick(sections.at(0)->button(), Qt::LeftButton);
    QCOMPARE(stretchOf(panel, sections.at(0)), 1);
    QTest::mouseClick(sections.at(1)->button(), Qt::LeftButton);
    QCOMPARE(main->stretch(0), 1);
}

void tst_Panels::splitterToggles_data()
{
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("index");
    QTest::newRow("left") << "toggleLeftPanelCollapsed" << false << 0;
    QTest::newRow("right") << "toggleRightPanelCollapsed" << false << 1;
    QTest::newRow("top") << "toggleTopPanelCollapsed" << true << 0;
    QTest::newRow("bottom") << "toggleBottomPanelCollapsed" << true << 1;
}

void tst_Panels::splitterToggles()
{
    QFETCH(QString, toggle);
    QFETCH(bool, vertical);
    QFETCH(int, index);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *horizontal = new QSplitter(Qt::Horizontal);
    auto *upright = new QSplitter(Qt::Vertical);
    for (QSplitter *splitter : {horizontal, upright}) {
        splitter->addWidget(new QLabel(QStringLiteral("a")));
        splitter->addWidget(new QLabel(QStringLiteral("b")));
        layout->addWidget(splitter);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSplitterController controller;
    // Without splitters every toggle does nothing.
    QVERIFY(QMetaObject::invokeMethod(&controller, toggle.toLatin1().constData()));
    controller.setHorizontalSplitter(horizontal);
    controller.setVerticalSplitter(upright);
    QSplitter *target = vertical ? upright : horizontal;
    QSplitter *other = vertical ? horizontal : upright;
    QVERIFY(QMetaObject::invokeMethod(&controller, toggle.toLatin1().constData()));
    QVERIFY(!target->widget(index)->isVisible());
    QVERIFY(target->widget(1 - index)->isVisible());
    QVERIFY(other->widget(0)->isVisible() && other->widget(1)->isVisible());
    QVERIFY(QMetaObject::invokeMethod(&controller, toggle.toLatin1().constData()));
    QVERIFY(target->widget(index)->isVisible());
    // An index without a widget is ignored.
    controller.togglePanelCollapsed(target, 5);
    controller.togglePanelCollapsed(nullptr, 0);
}

void tst_Panels::navigationHighlight()
{
    NavigationBarWidget bar;
    QAction analysis(QStringLiteral("Analysis"));
    QAction rawData(QStringLiteral("Raw Data"));
    QAction qc(QStringLiteral("QC"));
    QAction testInfo(QStringLiteral("Test Info"));
    bar.setAnalysisAction(&analysis);
    bar.setRawDataAction(&rawData);
    bar.setQCAction(&qc);
    bar.setTestInfoAction(&testInfo);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *analysisButton = bar.findChild<QToolButton *>(QStringLiteral("m_analysisButton"));
    auto *qcButton = bar.findChild<QToolButton *>(QStringLiteral("m_qcButton"));
    QCOMPARE(analysisButton->text(), QStringLiteral("Analysis"));
    QSignalSpy triggered(&qc, &QAction::triggered);
    const QString blue = QStringLiteral("QToolButton{background-color: \"#2a82da\"; color: white;}");

    QTest::mouseClick(analysisButton, Qt::LeftButton);
    QCOMPARE(analysisButton->styleSheet(), blue);
    QTest::mouseClick(qcButton, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(qcButton->styleSheet(), blue);
    QCOMPARE(analysisButton->styleSheet(), QString());
    QTest::mouseClick(qcButton, Qt::LeftButton);
    QCOMPARE(qcButton->styleSheet(), blue);
    QCOMPARE(triggered.count(), 2);
}

void tst_Panels::headerViewInfo_data()
{
    QTest::addColumn<bool>("asDisplayed");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("sortLabel");
    QTest::addColumn<int>("order");
    QTest::newRow("as displayed") << true << QStringList{"C", "B"} << "B" << int(Qt::DescendingOrder);
    QTest::newRow("all columns") << false << QStringList{"A", "B", "C"} << "C" << int(Qt::AscendingOrder);
}

void tst_Panels::headerViewInfo()
{
    QFETCH(bool, asDisplayed);
    QFETCH(QStringList, labels);
    QFETCH(QString, sortLabel);
    QFETCH(int, order);
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"A", "B", "C"});
    QTableView view;
    view.setModel(&model);
    view.setSortingEnabled(true);
    QHeaderView *header = view.horizontalHeader();
    // Order 2, 0, 1 with column 0 hidden, sorted by column 1 descending.
    header->moveSection(header->visualIndex(2), 0);
    QCOMPARE(header->logicalIndex(0), 2);
    QCOMPARE(header->logicalIndex(1), 0);
    header->setSectionHidden(0, true);
    header->setSortIndicator(1, Qt::DescendingOrder);

    HeaderViewInfo info(header);
    QCOMPARE(info.defaultSortColumnIndex(), 0);
    QCOMPARE(info.defaultSortOrder(), Qt::AscendingOrder);
    info.setDefaultSortColumnIndex(2);
    QCOMPARE(info.horizontalColumnLabels(asDisplayed), labels);
    QCOMPARE(info.sortColumnLabel(asDisplayed), sortLabel);
    QCOMPARE(int(info.sortOrder(asDisplayed)), order);
    QCOMPARE(HeaderViewInfo(nullptr).horizontalColumnLabels(asDisplayed), QList<QString>());
}

void tst_Panels::watcherRestores_data()
{
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("expected");
    const QStringList before = {"r0", "r1", "r2", "r3", "r4"};
    // Rows 1 and 3 are expanded before every reset.
    QTest::newRow("same first row") << before << QList<int>{1, 3};
    QTest::newRow("same first row, one row more at the end") << (before + QStringList{"r5"}) << QList<int>{1, 3};
    QTest::newRow("three rows added on top") << (QStringList{"n0", "n1", "n2"} + before) << QList<int>{4, 6};
    QTest::newRow("two rows removed on top") << QStringList{"r2", "r3", "r4"} << QList<int>{1};
    QTest::newRow("all but one gone") << QStringList{"z"} << QList<int>{};
}

void tst_Panels::watcherRestores()
{
    QFETCH(QStringList, after);
    QFETCH(QList<int>, expected);
    ResettingTree model;
    model.rebuild({"r0", "r1", "r2", "r3", "r4"});
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setModel(&proxy);
    auto *watcher = new ExpandedTreeNodeWatcher(&view);
    QCOMPARE(watcher->parent(), &view);
    QCOMPARE(watcher->getSourceModel(), &model);
    QCOMPARE(watcher->toSourceIndex(proxy.index(2, 0)), model.index(2, 0));
    watcher->watch();
    view.expand(proxy.index(1, 0));
    view.expand(proxy.index(3, 0));
    view.expand(proxy.index(4, 0));
    view.collapse(proxy.index(4, 0));

    model.rebuild(after);
    QCOMPARE(expandedRows(view), expected);
    QCOMPARE(watcher->expandedRows(), QSet<int>(expected.cbegin(), expected.cend()));

    // After stopWatching a reset expands nothing.
    watcher->stopWatching();
    model.rebuild(after);
    QCOMPARE(expandedRows(view), QList<int>());
}

void tst_Panels::watcherHashKeys()
{
    ResettingTree model;
    model.rebuild({"r0"});
    QTreeView view;
    view.setModel(&model);
    ExpandedTreeNodeWatcher watcher(&view);
    QVERIFY(watcher.keyColumns().isEmpty());
    // With no key columns every column counts.
    const int all = watcher.hashRow(0);
    model.setData(model.index(0, 1), QStringLiteral("y"));
    QVERIFY(watcher.hashRow(0) != all);
    watcher.setKeyColumns({0});
    const int first = watcher.hashRow(0);
    model.setData(model.index(0, 1), QStringLiteral("z"));
    QCOMPARE(watcher.hashRow(0), first);
    watcher.setKeyColumns({0, 0});
    QVERIFY(watcher.hashRow(0) != first);
    // An empty model: no columns, the hash is 1.
    QStandardItemModel empty;
    view.setModel(&empty);
    watcher.setKeyColumns({});
    QCOMPARE(watcher.hashRow(0), 1);
}

void tst_Panels::nextAvailableUrl_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two taken") << "/out/report.pdf" << QStringList{"/out/report.pdf", "/out/report_1.pdf"}
                               << "/out/report_2.pdf";
    QTest::newRow("free URL unchanged") << "/out/report.pdf" << QStringList{"/out/report_1.pdf"} << "/out/report.pdf";
    QTest::newRow("number before the first dot")
        << "/out/archive.tar.gz" << QStringList{"/out/archive.tar.gz"} << "/out/archive_1.tar.gz";
    QTest::newRow("no dot, none added") << "/out/notes" << QStringList{"/out/notes"} << "/out/notes_1";
    QTest::newRow("blank and percent in the name")
        << "/out/run 5%.csv" << QStringList{"/out/run 5%.csv"} << "/out/run 5%_1.csv";
}

void tst_Panels::nextAvailableUrl()
{
    QFETCH(QString, file);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy(new TestSupport::FakeSecurityPolicy);
    for (const QString &path : existing)
        policy->setFile(QUrl::fromLocalFile(path), QByteArray("x"));
    QCOMPARE(FileNameUtilities::getNextAvailableUrl(QUrl::fromLocalFile(file), policy),
             QUrl::fromLocalFile(expected));
}

void tst_Panels::changeExtension_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("csv to txt") << "/data/run.csv" << "/data/run.txt";
    QTest::newRow("not at the end") << "/data/run.csv.bak" << "/data/run.csv.bak";
    QTest::newRow("other case") << "/data/run.CSV" << "/data/run.CSV";
    QTest::newRow("blank in the path") << "/my data/run 1.csv" << "/my data/run 1.txt";
}

void tst_Panels::changeExtension()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(FileNameUtilities::changeUrlFileExtension(QUrl::fromLocalFile(file), QStringLiteral("csv"),
                                                       QStringLiteral("txt")),
             QUrl::fromLocalFile(expected));
}

QTEST_MAIN(tst_Panels)
#include "tst_panels.moc"
