// The models and writers of the core, linked without Qt Widgets: a results
// model, a text report and a workbook of a small measured test, checked
// against the numbers the test was built from and read back by Python.

#include "CAnalytes.h"
#include "CTest.h"
#include "CurveChartPictures.h"
#include "ExperimentCsvReportWriter.h"
#include "PythonCsv.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "SmallAssay.h"
#include "TestEnvironment.h"
#include "XlsxReadBack.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <memory>

using TestSupport::SmallAssay;

namespace {

// Chart pictures without Qt Charts: a plain image per chart, recorded so
// that the test sees what the writer asked for.
class PlainPictures : public CurveChartPictures
{
public:
    static QImage picture(const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        return image;
    }

    QImage curvesOfAnalyte(const LongWork &, int, const QSharedPointer<CTest> &, int analyteId,
                           const QSize &size) const override
    {
        const QMutexLocker lock(&m_mutex);
        m_asked << QStringLiteral("all curves of %1").arg(analyteId);
        return picture(size);
    }
    QImage curveWithSampleGroups(const LongWork &, int, const QSharedPointer<CTest> &, const QString &curveName,
                                 const QList<QString> &sampleGroups, int analyteId,
                                 const QSize &size) const override
    {
        const QMutexLocker lock(&m_mutex);
        m_asked << QStringLiteral("%1 [%2] of %3").arg(curveName, sampleGroups.join(QLatin1Char(','))).arg(analyteId);
        return picture(size);
    }

    QStringList asked() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    mutable QMutex m_mutex;
    mutable QStringList m_asked;
};

// The rows of the tree below parent that have none below them (the wells),
// depth first.
void collectLeaves(const QAbstractItemModel &model, const QModelIndex &parent, QList<QModelIndex> *rows)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (model.rowCount(index) == 0)
            rows->append(index);
        else
            collectLeaves(model, index, rows);
    }
}

} // namespace

class tst_CoreOnly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noWidgetLibraryMapped_data();
    void noWidgetLibraryMapped();
    void resultsModel();
    void textReport();
    void workbook();

private:
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    SmallAssay m_assay;
    QTemporaryDir m_dir;
};

void tst_CoreOnly::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    m_assay = SmallAssay::build(*m_environment);
    QVERIFY(m_assay.test);
    QVERIFY(m_dir.isValid());
}

void tst_CoreOnly::noWidgetLibraryMapped_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("mapped");
    // Qt Core is there: the scan reads the process's map at all.
    QTest::newRow("core") << QStringLiteral("libQt6Core.so") << true;
    QTest::newRow("widgets") << QStringLiteral("libQt6Widgets.so") << false;
    QTest::newRow("charts") << QStringLiteral("libQt6Charts.so") << false;
    QTest::newRow("print-support") << QStringLiteral("libQt6PrintSupport.so") << false;
    QTest::newRow("svg-widgets") << QStringLiteral("libQt6SvgWidgets.so") << false;
}

void tst_CoreOnly::noWidgetLibraryMapped()
{
    QFETCH(QString, library);
    QFETCH(bool, mapped);
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(maps.readAll());
    QVERIFY(!text.isEmpty());
    QCOMPARE(text.contains(library), mapped);
}

// The estimates of the unknowns, each well holding 20 n times the dilution
// on the analyte's own noise-free 4PL.
void tst_CoreOnly::resultsModel()
{
    using Model = SingleAnalyteExperimentResultsModel;
    Model model(m_assay.quantitative, m_assay.test);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QList<QModelIndex> rows;
    collectLeaves(model, QModelIndex(), &rows);
    const QString il6 = m_assay.test->analyteList()->find(m_assay.analytes.first())->name();
    int unknowns = 0;
    for (const QModelIndex &index : std::as_const(rows)) {
        const auto text = [&](int column) { return index.siblingAtColumn(column).data().toString(); };
        const QRegularExpressionMatch well = QRegularExpression(QStringLiteral("^G(\\d+)$")).match(text(Model::Location));
        if (text(Model::Group) != QLatin1String("Unk") || text(Model::Analyte) != il6 || !well.hasMatch())
            continue;
        const int n = well.captured(1).toInt();
        const double expected = SmallAssay::UNKNOWN_IN_WELL * n * SmallAssay::DILUTION;
        bool ok = false;
        const double result = text(Model::Result).toDouble(&ok);
        QVERIFY2(ok, qPrintable(text(Model::Result)));
        QVERIFY2(std::abs(result - expected) <= 0.01 * expected,
                 qPrintable(QStringLiteral("G%1: %2, expected %3").arg(n).arg(result).arg(expected)));
        ++unknowns;
    }
    QCOMPARE(unknowns, 4);
}

// The text report of the same experiment, as Python's csv module reads it:
// its summary holds each unknown's result for every analyte, 20 n times the
// dilution for the n-th.
void tst_CoreOnly::textReport()
{
    ExperimentCsvReportWriter writer(m_assay.quantitative, m_assay.test, true, QLatin1Char(','));
    const QString path = m_dir.filePath(QStringLiteral("report.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text));
    QVERIFY(writer.writeFile(file));
    file.close();

    QList<QStringList> rows;
    QString error;
    QVERIFY2(TestSupport::readCsvWithPython(path, QLatin1Char(','), &rows, &error), qPrintable(error));
    QStringList header{QStringLiteral("Plate"), QStringLiteral("Group"), QStringLiteral("Well ID"),
                       QStringLiteral("Sample ID")};
    header += m_assay.test->analyteList()->currentNames();
    const qsizetype at = TestSupport::findRow(rows, header);
    QVERIFY2(at >= 0, "no summary table");
    int n = 0;
    for (const QStringList &row : TestSupport::tableAt(rows, at)) {
        if (row.value(1) != QLatin1String("Unk"))
            continue;
        ++n;
        const double expected = SmallAssay::UNKNOWN_IN_WELL * n * SmallAssay::DILUTION;
        for (int column = 4; column < header.size(); ++column) {
            bool ok = false;
            const double result = row.value(column).toDouble(&ok);
            QVERIFY2(ok && std::abs(result - expected) <= 0.01 * expected,
                     qPrintable(row.join(QLatin1Char(','))));
        }
    }
    QCOMPARE(n, 4);
}

// A single-analyte workbook: its sheets as openpyxl reads them, and one
// picture per chart the writer asked for, as the pictures gave it.
void tst_CoreOnly::workbook()
{
    const auto pictures = QSharedPointer<PlainPictures>::create();
    auto writer = std::make_unique<SingleAnalyteExcelReportWriter>(m_assay.quantitative, m_assay.test, pictures);
    const QString il6 = m_assay.test->analyteList()->find(m_assay.analytes.first())->name();
    writer->setAnalytes({il6});
    const QString path = m_dir.filePath(QStringLiteral("book.xlsx"));
    QVERIFY2(writer->writeReport(QUrl::fromLocalFile(path), {QStringLiteral("Location"), QStringLiteral("Result")},
                                 QStringLiteral("Location"), Qt::AscendingOrder),
             qPrintable(writer->lastError()));
    writer.reset();

    TestSupport::XlsxReadBack book;
    QString error;
    QVERIFY2(book.load(path, &error), qPrintable(error));
    QVERIFY2(book.sheetNames().contains(il6), qPrintable(book.sheetNames().join(QLatin1String(", "))));

    // The curve "Std" with its own standards and with each sample group it
    // reads, for the one analyte.
    const QString analyteId = QString::number(m_assay.analytes.first());
    QCOMPARE(pictures->asked(), (QStringList{QStringLiteral("Std [Std] of ") + analyteId,
                                             QStringLiteral("Std [Ctl] of ") + analyteId,
                                             QStringLiteral("Std [Unk] of ") + analyteId}));
    const QStringList media =
        TestSupport::zipNames(path).filter(QRegularExpression(QStringLiteral("^xl/media/.*\\.png$")));
    // The book keeps one copy of equal pictures.
    QCOMPARE(media.size(), 1);
    const QImage placed = QImage::fromData(TestSupport::zipPart(path, media.constFirst()), "PNG");
    QCOMPARE(placed.convertToFormat(QImage::Format_RGB32), PlainPictures::picture(QSize(400, 225)));
}

QTEST_MAIN(tst_CoreOnly)

#include "tst_coreonly.moc"
