/*
 * Builds a few fixed documents through the program's own classes and turns everything they produce
 * into one text per data row: fitted curves, concentration estimates, the document dump, the audit
 * trail, the saved file's bytes, the reloaded document and the logged messages. Each text is
 * hashed with SHA-256 and compared with a digest read from the reference file. initTestCase loads
 * the reference digests, outputs runs one row's Producer and keeps its digest, and cleanupTestCase
 * rewrites the file only when recording. LogCapture redirects the global Qt message handler into a
 * list through s_log. fixTimes must run before a file is written, so that two runs give the same
 * bytes.
 */
#include "DocumentDump.h"
#include "MultiAnalytePlateTableModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "testsupport.h"

#include "BinaryResultsFactory.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperiments.h"
#include "CCopyPasteUtils.h"
#include "CPlates.h"
#include "CTest.h"
#include "CurveFittingApi.h"
#include "QAuditTrail.h"
#include "StandardCurve.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

// What the program computes, writes and logs for a few fixed documents,
// compared with digests recorded from an earlier build: work on speed must
// leave every number, text, file byte and log line as it was. To record
// anew after an intended change of output, run with
// QUORIN_RECORD_OUTPUTS=1. Recording and a mismatch write the texts to the
// temporary folder, for a diff of the two.

namespace {

// Reference file with one "row-name hex-digest" pair per line, separated by a single space.
const QString REFERENCES = TestSupport::testDataPath(QStringLiteral("/sameoutputs/digests.txt"));
// load hands the bytes to the policy and asks the factory to extract from this same URL, so the
// factory reads exactly the bytes just stored.
const QUrl FILE_URL(QStringLiteral("file:///runs/sameoutputs.qrn"));

// Target list of the active LogCapture. It is null outside a capture, so collectMessage then drops
// every message.
QStringList *s_log = nullptr;

void collectMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Each line is the numeric QtMsgType, a space, then the text; for example a qWarning becomes
    // "1 text", since QtWarningMsg is 1.
    if (s_log)
        s_log->append(QString::number(int(type)) + QLatin1Char(' ') + message);
}

// The messages logged while work runs, in order.
class LogCapture
{
public:
    LogCapture()
    {
        // s_log is set before the handler is installed, so the first message routed to
        // collectMessage already has a list to go to.
        s_log = &m_lines;
        // The previous handler is kept so that the destructor can put it back.
        m_previous = qInstallMessageHandler(collectMessage);
    }
    ~LogCapture()
    {
        // The old handler is restored before s_log is cleared, so no message reaches
        // collectMessage once the list is about to go away.
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    // The environment's temporary folder differs from run to run.
    QString text() const
    {
        QString all = m_lines.join(QLatin1Char('\n'));
        // Built once, on the first call. The temporary path is escaped so that its characters
        // match literally, and the rest matches the folder name up to the next slash.
        static const QRegularExpression folder(QRegularExpression::escape(QDir::tempPath())
                                               + QStringLiteral("/QuorinTest-[^/]*"));
        return all.replace(folder, QStringLiteral("<folder>"));
    }

private:
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Space-separated values, each formatted by TestSupport::number, so that function's precision is
// what the digests are sensitive to.
QString numbers(const QList<double> &values)
{
    QStringList parts;
    for (double value : values)
        parts << TestSupport::number(value);
    return parts.join(QLatin1Char(' '));
}

// Each point becomes "x,y", and the points are joined with spaces.
QString points(const QList<QPointF> &values)
{
    QStringList parts;
    for (const QPointF &point : values)
        parts << TestSupport::number(point.x()) + QLatin1Char(',') + TestSupport::number(point.y());
    return parts.join(QLatin1Char(' '));
}

// A curve's results; its id is a handle that differs with the number of fits
// made before, not a result.
QString curveText(const StandardCurve &curve)
{
    // fit() is printed as its integer enum value.
    return curve.groupName() + QLatin1Char(' ') + QString::number(curve.fit()) + QLatin1Char(' ')
        + QString::number(curve.analyteId()) + QStringLiteral(" params ") + numbers(curve.params())
        + QStringLiteral(" lloq ") + TestSupport::number(curve.lloq()) + QStringLiteral(" r2 ")
        + TestSupport::number(curve.rSquared()) + QStringLiteral(" slope ") + TestSupport::number(curve.slope())
        + QStringLiteral(" lod ") + TestSupport::number(curve.lod()) + QStringLiteral(" mdd ")
        + TestSupport::number(curve.mdd()) + QStringLiteral(" responses ") + numbers(curve.responseHighToLowConc())
        + QStringLiteral(" expected ") + numbers(curve.expectedHighToLowConc()) + QStringLiteral(" curve ")
        + points(curve.curvePoints()) + QStringLiteral(" plot ") + points(curve.plotPointsLowToHighConc())
        + QStringLiteral(" outliers ") + points(curve.outlierPoints());
}

// Every 4PL and 5PL curve of the curve plate's groups, and every well
// estimated on its group's 4PL curve.
QString curvesAndEstimates(CTest &test)
{
    // Only the plate at index 0 is read; it is where CurvePlate::build puts the curve plate.
    CPlates *plates = test.plateList();
    const QList<int> analytes = test.analyteList()->ids();
    const int plate = plates->idAt(0);
    QStringList lines;
    // Lines run group by group, then analyte by analyte, then 4PL before 5PL. This order is part
    // of the digest.
    for (int group = 0; group < TestSupport::CurvePlate::GROUPS; ++group) {
        for (int analyte : analytes) {
            for (CCurveFit::FitOption fit : {CCurveFit::FourPL, CCurveFit::FivePL}) {
                lines << curveText(
                    plates->standardCurve(TestSupport::CurvePlate::groupName(group), fit, analyte));
            }
        }
    }
    const QSharedPointer<CurveFittingApi> adapter = test.signalProcessor();
    for (const CWellLocation &location : plates->wellLocations(plate)) {
        const CWellData well = plates->plate(plate)->wellAt(location);
        // Inside the standards block (rows below 2*GROUPS, columns below LEVELS) two rows share a
        // group, so rows 2 and 3 give group 1. Elsewhere the column decides: with three groups,
        // column 7 gives group 1.
        const int group = (location.row() < 2 * TestSupport::CurvePlate::GROUPS
                           && location.col() < TestSupport::CurvePlate::LEVELS)
            ? location.row() / 2
            : location.col() % TestSupport::CurvePlate::GROUPS;
        QStringList parts{location.toString()};
        for (int analyte : analytes) {
            const StandardCurve curve =
                plates->standardCurve(TestSupport::CurvePlate::groupName(group), CCurveFit::FourPL, analyte);
            const ConcentrationEstimate estimate = adapter->estimateConcentration(well, curve.curveId(), analyte, true);
            // Flags text: the fitted-concentration flags as integers, a slash, then the
            // back-calculation flags, for example "12/0". It is appended after the value and its v
            // (valid) or i (invalid) mark.
            QString flags;
            for (const FittedConcFlag flag : estimate.fittedConcFlags)
                flags += QString::number(int(flag));
            flags += QLatin1Char('/');
            for (const BackCalcFlag flag : estimate.backCalcFlags)
                flags += QString::number(int(flag));
            parts << TestSupport::number(estimate.value) + (estimate.valid ? QStringLiteral("v") : QStringLiteral("i"))
                    + flags;
        }
        lines << parts.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

// The clock's part of a document: creation times and the trail's times,
// set to fixed ones so that two runs write the same bytes.
void fixTimes(CTest &test)
{
    // Every creation time and trail time is derived from this one moment, so nothing depends on
    // the clock.
    const QDateTime fixed(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    // Cast to the common base so that one braced list can hold all three managers.
    for (CTestDataManager *manager : {static_cast<CTestDataManager *>(test.plateList()),
                                      static_cast<CTestDataManager *>(test.analyteList()),
                                      static_cast<CTestDataManager *>(test.experimentList())}) {
        for (int id : manager->ids())
            manager->setCreatedOn(id, fixed);
    }
    QAuditTrail *trail = test.auditTrail();
    // Copy first: the trail is emptied below and then refilled from this copy in the same order.
    const QList<CAuditMessage> messages = trail->messages();
    // messages() is read again on each pass, so the loop ends when the trail is empty.
    while (!trail->messages().isEmpty())
        trail->removeLastMessage();
    for (int i = 0; i < messages.size(); ++i) {
        CAuditMessage message = messages.at(i);
        // Message i gets the fixed moment plus i seconds, so the third message is stamped two
        // seconds after it and the order stays strictly increasing.
        message.setTime(fixed.addSecs(i));
        trail->logMessage(message);
    }
}

QByteArray fixedFile(CTest &test)
{
    // Times are fixed on the test itself, so any later dump of the same test shows the fixed times
    // too.
    fixTimes(test);
    return TestSupport::writeTest(&test, true);
}

QString documentText(CTest &test)
{
    // Document dump, then the trail's lines after a "-- trail" marker.
    return TestSupport::testText(test) + QStringLiteral("\n-- trail\n")
        + TestSupport::trailText(*test.auditTrail()).join(QLatin1Char('\n'));
}

// Pastes a block of values through the multi-analyte well table of a plate,
// from its first analyte column on, as the table's Paste key does.
void pasteBlock(const QSharedPointer<CTest> &test, int plate, const QString &text)
{
    // The model covers the whole plate and is populated before the view uses it.
    MultiAnalytePlateTableModel model(plate, test, CWellLocation::WholePlate);
    model.populateModel();
    QTableView view;
    view.setModel(&model);
    // Only the single cell at row 0, column 5 is selected; the pasted block starts there.
    view.selectionModel()->select(model.index(0, 5), QItemSelectionModel::ClearAndSelect);
    // Goes through the application's real clipboard, which is what pasteFromClipboard reads.
    QGuiApplication::clipboard()->setText(text);
    CCopyPasteUtils::pasteFromClipboard(&view);
}

// One line per table row, one value per analyte column.
QString pasteText(int rows, int columns)
{
    QStringList lines;
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << QString::number(0.5 * (1 + (row * 7 + column * 13) % 97), 'g', 6);
        lines << cells.join(QLatin1Char('\t'));
    }
    // A trailing newline ends the last row as well.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

class tst_SameOutputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputs_data();
    void outputs();
    void cleanupTestCase();

private:
    // Stores bytes under FILE_URL, extracts them with a new factory and returns the result, which
    // callers check for null. The log of that extraction goes to *log.
    QSharedPointer<CTest> load(const QByteArray &bytes, QString *log);

    // Created in initTestCase; load and the producers rely on it being valid.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    // Digests read from REFERENCES, keyed by row name.
    QMap<QString, QByteArray> m_recorded;
    // Digests computed in this run, written back by cleanupTestCase when recording.
    QMap<QString, QByteArray> m_digests;
};

using Producer = std::function<QString(tst_SameOutputs *)>;
// Needed so that QTest::addColumn and QFETCH can carry a std::function.
Q_DECLARE_METATYPE(Producer)

void tst_SameOutputs::initTestCase()
{
    // Fixed so that any code reading the user name from the environment sees the same value on
    // each run.
    qputenv("USERNAME", "analyst");
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin Test"));
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // A failure here stops the whole test case, because every row needs the environment.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    m_environment->storeConfigurationLocation();

    QFile file(REFERENCES);
    // If the file is missing, m_recorded stays empty, and every row then mismatches unless
    // recording.
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            // Lines without exactly two fields, such as the empty line after the final newline,
            // are skipped.
            if (fields.size() == 2)
                m_recorded.insert(QString::fromUtf8(fields.at(0)), fields.at(1));
        }
    }
}

QSharedPointer<CTest> tst_SameOutputs::load(const QByteArray &bytes, QString *log)
{
    m_environment->policy()->setFile(FILE_URL, bytes);
    std::unique_ptr<BinaryResultsFactory> factory(m_environment->makeFactory());
    LogCapture capture;
    factory->extractResults(FILE_URL);
    *log = capture.text();
    return factory->result();
}

void tst_SameOutputs::outputs_data()
{
    QTest::addColumn<Producer>("producer");

    // Curves refitted after edits must equal fits of the edited plate.
    QTest::newRow("curve-plate-fits-after-edits") << Producer([](tst_SameOutputs *self) {
        // A new test with no plates, filled by CurvePlate::build below.
        const QSharedPointer<CTest> test = self->m_environment->makeTest();
        LogCapture capture;
        // Capture starts before the build, so messages from building and fitting are in the text.
        TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        QString text = curvesAndEstimates(*test);
        CPlates *plates = test->plateList();
        const int plate = plates->idAt(0);
        const QList<int> analytes = test->analyteList()->ids();
        for (const CWellLocation &location : plates->wellLocations(plate)) {
            for (int analyte : analytes) {
                const double response = plates->plate(plate)->wellAt(location).response(analyte);
                // Each response is scaled by 1 + 0.01*((column + analyte) % 5). For example,
                // column 2 with analyte 4 gives 6 % 5 = 1, so the response is multiplied by 1.01.
                plates->setResponse(plate, location, response * (1.0 + 0.01 * ((location.col() + analyte) % 5)),
                                    analyte);
            }
            // Wells in column 3 are marked outliers for one analyte, picked by row modulo the
            // number of analytes.
            if (location.col() == 3)
                plates->setOutlier(plate, location, true, analytes.at(location.row() % analytes.size()));
        }
        text += QStringLiteral("\n-- edited\n") + curvesAndEstimates(*test);
        return text + QStringLiteral("\n-- log\n") + capture.text();
    });
    QTest::newRow("full-test-document-and-file") << Producer([](tst_SameOutputs *self) {
        LogCapture capture;
        const QSharedPointer<CTest> test = TestSupport::buildFullTest(*self->m_environment);
        QString text = documentText(*test);
        // The file is written after the dump above, and its bytes are stored as Base64 so the text
        // stays valid UTF-8.
        const QByteArray bytes = fixedFile(*test);
        text += QStringLiteral("\n-- file\n") + QString::fromLatin1(bytes.toBase64());
        QString loadLog;
        const QSharedPointer<CTest> loaded = self->load(bytes, &loadLog);
        // A null result leaves the loaded section out of the text, which changes the digest.
        if (loaded)
            text += QStringLiteral("\n-- loaded\n") + documentText(*loaded);
        return text + QStringLiteral("\n-- log\n") + capture.text() + QStringLiteral("\n-- load log\n") + loadLog;
    });
    QTest::newRow("full-test-after-paste") << Producer([](tst_SameOutputs *self) {
        LogCapture capture;
        const QSharedPointer<CTest> test = TestSupport::buildFullTest(*self->m_environment);
        // Two analyte columns are pasted: 12 rows into the first plate and 40 rows into the
        // second.
        pasteBlock(test, test->plateList()->idAt(0), pasteText(12, 2));
        pasteBlock(test, test->plateList()->idAt(1), pasteText(40, 2));
        QString text = documentText(*test);
        text += QStringLiteral("\n-- file\n")
            + QString::fromLatin1(fixedFile(*test).toBase64());
        return text + QStringLiteral("\n-- log\n") + capture.text();
    });
    // A whole plate of values pasted, read back on the refitted curves, saved
    // and loaded.
    QTest::newRow("curve-plate-paste-save-load") << Producer([](tst_SameOutputs *self) {
        LogCapture capture;
        const QSharedPointer<CTest> test = self->m_environment->makeTest();
        TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        // The text is discarded; only its calls into the plate list before the paste matter here.
        curvesAndEstimates(*test);
        pasteBlock(test, test->plateList()->idAt(0),
                   pasteText(2 * 384, TestSupport::CurvePlate::ANALYTES));
        QString text = documentText(*test) + QStringLiteral("\n-- curves\n") + curvesAndEstimates(*test);
        const QByteArray bytes = fixedFile(*test);
        text += QStringLiteral("\n-- file\n") + QString::fromLatin1(bytes.toBase64());
        QString loadLog;
        const QSharedPointer<CTest> loaded = self->load(bytes, &loadLog);
        if (loaded) {
            text += QStringLiteral("\n-- loaded\n") + documentText(*loaded) + QStringLiteral("\n-- loaded curves\n")
                + curvesAndEstimates(*loaded);
        }
        return text + QStringLiteral("\n-- log\n") + capture.text() + QStringLiteral("\n-- load log\n") + loadLog;
    });
}

void tst_SameOutputs::outputs()
{
    QFETCH(Producer, producer);
    // The data tag is both the key in the digest file and part of the temporary file name.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QString text = producer(this);
    QVERIFY(!text.isEmpty());
    // Hex SHA-256 of the UTF-8 text; the same text always gives the same digest.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Kept even on a mismatch, so a recording run stores every row that ran.
    m_digests.insert(name, digest);
    const bool recording = qEnvironmentVariableIsSet("QUORIN_RECORD_OUTPUTS");
    // The text is written to the temporary folder when recording or on a mismatch. A recording run
    // never fails a row.
    if (recording || digest != m_recorded.value(name)) {
        const QString path = QDir::temp().filePath(QStringLiteral("sameoutputs-") + name
                                                   + (recording ? QStringLiteral(".recorded.txt") : QStringLiteral(".txt")));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());
        if (recording)
            return;
        QFAIL(qPrintable(QStringLiteral("%1 differs from the recorded output; the text is in %2").arg(name, path)));
    }
}

void tst_SameOutputs::cleanupTestCase()
{
    // Without the variable, the reference file is left untouched.
    if (!qEnvironmentVariableIsSet("QUORIN_RECORD_OUTPUTS"))
        return;
    QFile file(REFERENCES);
    // The file is truncated, and QMap iterates in key order, so it comes out sorted by row name
    // and holds only the rows that ran.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (auto it = m_digests.cbegin(); it != m_digests.cend(); ++it)
        file.write(it.key().toUtf8() + ' ' + it.value() + '\n');
}

QTEST_MAIN(tst_SameOutputs)
#include "tst_sameoutputs.moc"
