// A real instrument export whose standards hold an extreme expected
// concentration (one cell of its "Standard Expected Concentration" section,
// or that cell for every analyte), opened in the window as a user opens it:
// the analysis page and its charts show on finite log axes, and its PDF
// report is written.

#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CWellData.h"
#include "ChartAxes.h"
#include "MainWorkspace.h"
#include "MultiAnalyteCurveWidget.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveSeries.h"
#include "QuorinResources.h"
#include "ResultsWidget.h"
#include "ScriptedPrompts.h"
#include "StandardsExport.h"
#include "Startup.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Why a chart's axes are not a pair of usable log axes of a bounded span;
// empty when they are.
QString logAxesFault(QChart &chart)
{
    const QList<QAbstractAxis *> horizontal = chart.axes(Qt::Horizontal);
    const QList<QAbstractAxis *> vertical = chart.axes(Qt::Vertical);
    if (horizontal.size() != 1 || vertical.size() != 1)
        return QStringLiteral("%1 horizontal and %2 vertical axes").arg(horizontal.size()).arg(vertical.size());
    for (QAbstractAxis *axis : {horizontal.first(), vertical.first()}) {
        auto *log = qobject_cast<QLogValueAxis *>(axis);
        if (!log)
            return QStringLiteral("an axis that is not logarithmic");
        const double min = log->min();
        const double max = log->max();
        if (!std::isfinite(min) || !std::isfinite(max) || !(min > 0) || !(min < max))
            return QStringLiteral("the range %1 to %2").arg(min, 0, 'g', 17).arg(max, 0, 'g', 17);
        // Its drawing grows with the decades it spans: the values' span, the
        // widened y range and the x margin.
        const double decades = std::log10(max) - std::log10(min);
        if (decades > ChartAxes::MAX_DECADES + 2)
            return QStringLiteral("%1 decades").arg(decades);
    }
    return QString();
}

int countOf(const QString &text, const QString &part)
{
    return int(text.count(part));
}

} // namespace

class tst_ExtremeValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensAndReports_data();
    void opensAndReports();
};

void tst_ExtremeValues::initTestCase()
{
    initQuorinResources();
    Startup::addApplicationFonts();
    QVERIFY(!TestSupport::exportWithStandards().isEmpty());
}

void tst_ExtremeValues::opensAndReports_data()
{
    QTest::addColumn<QString>("topLevel");
    QTest::addColumn<bool>("everyAnalyte");

    QTest::newRow("as exported") << QString() << false;
    // One cell: the curve's x range used to overflow to infinity here, and
    // Qt's log axis recursed on it until the stack ran out.
    QTest::newRow("1e305 in one standard") << QStringLiteral("1e305") << false;
    QTest::newRow("1e306 in one standard") << QStringLiteral("1e306") << false;
    QTest::newRow("1e307 in one standard") << QStringLiteral("1e307") << false;
    QTest::newRow("1e308 in one standard") << QStringLiteral("1e308") << false;
    // Every analyte's chart used to span some 300 decades of labels.
    QTest::newRow("1e308 for every analyte") << QStringLiteral("1e308") << true;
}

void tst_ExtremeValues::opensAndReports()
{
    QFETCH(QString, topLevel);
    QFETCH(bool, everyAnalyte);

    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    environment.storeConfigurationLocation();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/extreme/export.csv"));
    environment.policy()->setFile(url, TestSupport::exportWithStandards(topLevel, everyAnalyte));
    const QStringList analytes = TestSupport::exportAnalytes();
    QCOMPARE(analytes.size(), 21);

    TestSupport::ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok); // the edited export fails its checksum
    TestSupport::OpenedUrls desktop;
    MainWorkspace window(environment.policy(), url.toLocalFile());
    const QSharedPointer<CTest> test = window.test();
    QVERIFY(test);
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(prompts.pendingAnswers(), 0);

    // The cell as the file holds it, so the row tests what it names.
    const CPlateData *plate = test->plateList()->at(0);
    QVERIFY(plate);
    const double top = topLevel.isEmpty() ? 1000.0 : topLevel.toDouble();
    for (int a = 0; a < analytes.size(); ++a) {
        const int id = test->analyteList()->idAt(a);
        const bool changed = a == 0 || everyAnalyte;
        QCOMPARE(plate->wellAt(CWellLocation(QStringLiteral("A1"))).expectedConcentration(id), changed ? top : 1000.0);
        QCOMPARE(plate->wellAt(CWellLocation(QStringLiteral("B2"))).expectedConcentration(id), 500.0);
    }

    auto *area = qobject_cast<ResultsWidget *>(window.currentTab());
    QVERIFY(area);
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    QStandardCurveChart *chart = page->chart();
    QVERIFY(chart);

    // Every analyte's curve on the page's chart: the line and the standards
    // on finite log axes.
    for (const QString &analyte : analytes) {
        page->filterValueChanged(analyte);
        QApplication::processEvents();
        QCOMPARE(chart->curves().size(), 1);
        QCOMPARE(chart->curves().first()->analyteName(), analyte);
        QVERIFY2(chart->hasPoints(), qPrintable(analyte));
        QVERIFY2(chart->curves().first()->curveLine()->count() > 0, qPrintable(analyte));
        const QString fault = logAxesFault(*chart);
        QVERIFY2(fault.isEmpty(), qPrintable(analyte + QStringLiteral(": ") + fault));
    }

    // The grid of every analyte's curve.
    page->switchToMultiAnalyteView();
    QApplication::processEvents();
    const QList<QChartView *> grid = page->multiAnalyteCurveWidget()->findChildren<QChartView *>();
    QCOMPARE(grid.size(), analytes.size());
    for (QChartView *view : grid) {
        const QString fault = logAxesFault(*view->chart());
        QVERIFY2(fault.isEmpty(), qPrintable(view->chart()->title() + QStringLiteral(": ") + fault));
    }
    page->switchToSingleAnalyteView();
    QApplication::processEvents();

    // The PDF report of every analyte: a chapter and a chart picture each.
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, false);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    prompts.answerSaveFileName(path);
    page->findChild<QAction *>(QStringLiteral("actionExport_to_PDF"))->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    // Only the checksum's warning, at the open.
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Problems Reading File")});
    QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QByteArray bytes;
    QVERIFY(TestSupport::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")},
                                    &bytes));
    const QString text = QString::fromUtf8(bytes);
    QCOMPARE(countOf(text, QStringLiteral("Curve: Standard Curve Group 1 (4PL)")), int(analytes.size()));
    const int images = TestSupport::pdfImageCount(path);
    // The logo and one chart per analyte.
    QCOMPARE(images, int(analytes.size()) + 1);
}

QUORIN_TEST_SUITE(tst_ExtremeValues)
#include "tst_extremevalues.moc"
