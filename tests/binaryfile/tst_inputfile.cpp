/*
 * Checks that input files are read only when they are regular files within a size bound, and that
 * every other kind of name is refused with a reason for the user. Each data table names a Kind,
 * make() builds a name of that kind in a fresh numbered folder of the temporary folder, and each
 * test compares the status, byte count, reason and bytes that InputFile, CNoSecurityPolicy,
 * CRawDataBinaryFile and CTestXmlFileReader give back. initTestCase must run first: it sets up the
 * environment, the resources and the folder that make() and the resource rows depend on. The
 * tables for read and open use one column order, so addSpecialRows can append the same rows to
 * both.
 */
#include "QuorinResources.h"
#include "NonRegularFiles.h"
#include "TestEnvironment.h"

#include "CNoSecurityPolicy.h"
#include "CRawDataBinaryFile.h"
#include "CTest.h"
#include "CTestXmlFileReader.h"
#include "InputFile.h"
#include "ResultsFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <memory>

using namespace TestSupport;

namespace {

// What a name in the table stands for.
enum class Kind {
    Regular,
    Missing,
    Folder,
    NamedPipe,
    Socket,
    DevNull,
    // A link whose target is /dev/zero, a character device whose bytes never end, so a read that
    // trusted the name alone would not stop.
    LinkToZero,
    LinkToRegular,
    // A link to a name in its folder that is never made; the tests expect it to count as missing.
    DanglingLink,
    // A file that reports no size and yet holds bytes: our own command line.
    ProcCmdline,
    Resource,
};

// The resource rows derive their bound from this file's own size, so any file here will do as long
// as it is not empty, which initTestCase checks.
const QString RESOURCE = QStringLiteral(":/configFiles/dataDisplayRules.json");

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written; a short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The process's command line as the system keeps it: each argument ended
// by a zero byte.
QByteArray commandLine()
{
    QByteArray bytes;
    for (const QString &argument : QCoreApplication::arguments())
        bytes += QFile::encodeName(argument) + '\0';
    return bytes;
}

QByteArray resourceBytes()
{
    QFile file(RESOURCE);
    // A resource that cannot be opened gives an empty array, which initTestCase rejects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray regularBytes(qint64 size)
{
    QByteArray bytes(size, 'q');
    // The 'q' fill is overwritten by a repeating alphabet: size 28 gives "abc…zab". A shifted or
    // truncated read then fails the comparison.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class tst_InputFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void read_data();
    void read();
    void open_data();
    void open();
    void policyReadsOnlyRegularFiles_data();
    void policyReadsOnlyRegularFiles();
    void policyReasonBelongsToItsThread();
    void streamingReadersOpenOnlyRegularFiles_data();
    void streamingReadersOpenOnlyRegularFiles();

private:
    // The path of a name of the kind, made in the test's folder; for a
    // regular file, one of size bytes.
    QString make(Kind kind, const QString &name, qint64 size = 0);
    void addSpecialRows();

    // Made in initTestCase; the XML reader test asks it for a fresh test object to load into.
    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_dir;
    // Keeps the bound socket alive while its row runs; a later Socket row replaces it and destroys
    // the one before.
    std::unique_ptr<BoundSocket> m_socket;
    // Counter for folder names: the first make() call uses folder 1, the next folder 2, and so on.
    int m_made = 0;
};

void tst_InputFile::initTestCase()
{
    // Hides the default category's debug output, so the log shows only test results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_environment = std::make_unique<TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    // Must come before resourceBytes(), which opens a ":/" path.
    initQuorinResources();
    QVERIFY(m_dir.isValid());
    QVERIFY(!resourceBytes().isEmpty());
}

QString tst_InputFile::make(Kind kind, const QString &name, qint64 size)
{
    // A folder of its own per name: rows may reuse a name.
    const QString folder = m_dir.filePath(QString::number(++m_made));
    // An empty path is the failure signal; every caller checks for it with QVERIFY.
    if (!QDir().mkpath(folder))
        return QString();
    // The link target "target" and the missing "gone" share this folder, so no two rows can
    // collide.
    const QString path = folder + QLatin1Char('/') + name;
    bool made = true;
    switch (kind) {
    case Kind::Regular:
        made = writeBytes(path, regularBytes(size));
        break;
    case Kind::Missing:
        // Nothing is made, and the path names an absent file inside a folder that does exist.
        break;
    case Kind::Folder:
        made = QDir().mkpath(path);
        break;
    case Kind::NamedPipe:
        made = makeNamedPipe(path);
        break;
    case Kind::Socket:
        m_socket = std::make_unique<BoundSocket>(path);
        made = m_socket->isValid();
        break;
    // This case and the ProcCmdline and Resource cases return fixed paths and leave the new folder
    // empty.
    case Kind::DevNull:
        return QStringLiteral("/dev/null");
    case Kind::LinkToZero:
        made = makeLink(path, QStringLiteral("/dev/zero"));
        break;
    case Kind::LinkToRegular:
        // The target is written before the link is made, so reading through the link should give
        // regularBytes(size).
        made = writeBytes(folder + QStringLiteral("/target"), regularBytes(size))
            && makeLink(path, folder + QStringLiteral("/target"));
        break;
    case Kind::DanglingLink:
        made = makeLink(path, folder + QStringLiteral("/gone"));
        break;
    case Kind::ProcCmdline:
        return QStringLiteral("/proc/self/cmdline");
    case Kind::Resource:
        return RESOURCE;
    }
    return made ? path : QString();
}

// What is not a regular file, under names an importer would take.
void tst_InputFile::addSpecialRows()
{
    const QString refused = QStringLiteral("The file is not a regular file: it is %1.");
    // A limit of 1 << 20, which is 1048576 bytes, is far above anything these names hold, so any
    // refusal comes from the kind and not the size; bytesRead stays 0.
    QTest::newRow("folder") << Kind::Folder << qint64(0) << qint64(1 << 20) << int(InputFile::NotRegular)
                            << qint64(0) << refused.arg(QStringLiteral("a folder"));
    QTest::newRow("named pipe, no writer") << Kind::NamedPipe << qint64(0) << qint64(1 << 20)
                                           << int(InputFile::NotRegular) << qint64(0)
                                           << refused.arg(QStringLiteral("a named pipe"));
    QTest::newRow("socket") << Kind::Socket << qint64(0) << qint64(1 << 20) << int(InputFile::NotRegular)
                            << qint64(0) << refused.arg(QStringLiteral("a socket"));
    QTest::newRow("/dev/null") << Kind::DevNull << qint64(0) << qint64(1 << 20) << int(InputFile::NotRegular)
                               << qint64(0) << refused.arg(QStringLiteral("a character device"));
    // The link is followed: the reason names its target, a character device, and not the link
    // itself.
    QTest::newRow("link to /dev/zero") << Kind::LinkToZero << qint64(0) << qint64(1 << 20)
                                       << int(InputFile::NotRegular) << qint64(0)
                                       << refused.arg(QStringLiteral("a character device"));
}

void tst_InputFile::read_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bytesRead");
    QTest::addColumn<QString>("reason");

    const int read = InputFile::Read;
    QTest::newRow("regular, under the bound") << Kind::Regular << qint64(99) << qint64(100) << read << qint64(99)
                                              << QString();
    // The bound is inclusive: 100 bytes under a limit of 100 are read.
    QTest::newRow("regular, at the bound") << Kind::Regular << qint64(100) << qint64(100) << read << qint64(100)
                                           << QString();
    // The size it reports already says too much: nothing is read.
    QTest::newRow("regular, one byte over") << Kind::Regular << qint64(101) << qint64(100)
                                            << int(InputFile::TooLarge) << qint64(0)
                                            << "The file has 101 bytes; an input file may have at most 100.";
    // An empty regular file is read, with zero bytes, and not refused.
    QTest::newRow("empty") << Kind::Regular << qint64(0) << qint64(100) << read << qint64(0) << QString();
    QTest::newRow("link to a regular file") << Kind::LinkToRegular << qint64(10) << qint64(100) << read
                                            << qint64(10) << QString();

    // A file that reports no size: what counts is what arrives.
    const qint64 cmdline = commandLine().size();
    QTest::newRow("reports no size, at the bound") << Kind::ProcCmdline << qint64(0) << cmdline << read << cmdline
                                                   << QString();
    // With the limit one under the length, the row expects bytesRead to be the whole length and
    // not the limit, and the reason says "more than", since only the bytes that arrive show the
    // size.
    QTest::newRow("reports no size, one byte over")
        << Kind::ProcCmdline << qint64(0) << cmdline - 1 << int(InputFile::TooLarge) << cmdline
        << QStringLiteral("The file has more than %1 bytes; an input file may have at most %1.").arg(cmdline - 1);

    addSpecialRows();

    QTest::newRow("missing") << Kind::Missing << qint64(0) << qint64(100) << int(InputFile::Missing) << qint64(0)
                             << "The file does not exist.";
    // A dangling link gives the same status and reason as a name that does not exist.
    QTest::newRow("dangling link") << Kind::DanglingLink << qint64(0) << qint64(100) << int(InputFile::Missing)
                                   << qint64(0) << "The file does not exist.";

    const qint64 resource = resourceBytes().size();
    QTest::newRow("resource, at the bound") << Kind::Resource << qint64(0) << resource << read << resource
                                            << QString();
    // Like /proc/self/cmdline, the row expects the whole resource to be counted and a "more than"
    // reason.
    QTest::newRow("resource, one byte over")
        << Kind::Resource << qint64(0) << resource - 1 << int(InputFile::TooLarge) << resource
        << QStringLiteral("The file has more than %1 bytes; an input file may have at most %1.").arg(resource - 1);
}

// Only a regular file is read, and no more than the bound: one byte past
// it refuses the file, by the size it reports or by the bytes that arrive.
// A named pipe without a writer returns at once (the test would hang
// otherwise), and nothing is read of any name that is not a regular file.
void tst_InputFile::read()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(int, status);
    QFETCH(qint64, bytesRead);
    QFETCH(QString, reason);

    const QString path = make(kind, QStringLiteral("data.csv"), size);
    QVERIFY(!path.isEmpty());
    const InputFile::Result result = InputFile::read(path, limit);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.bytesRead, bytesRead);
    QCOMPARE(result.reason, reason);
    // refused() covers only NotRegular and TooLarge, so a missing file is neither read nor
    // refused.
    QCOMPARE(result.isRead(), status == InputFile::Read);
    QCOMPARE(result.refused(), status == InputFile::NotRegular || status == InputFile::TooLarge);
    if (status != InputFile::Read) {
        // A file that is not read carries no bytes, even when bytesRead is non-zero, as in the
        // over-bound rows.
        QVERIFY(result.bytes.isEmpty());
        return;
    }
    QByteArray expected;
    switch (kind) {
    case Kind::Regular:
    case Kind::LinkToRegular:
        expected = regularBytes(size);
        break;
    case Kind::ProcCmdline:
        expected = commandLine();
        break;
    // Only Resource reaches this branch: the other kinds that can be read are listed above.
    default:
        expected = resourceBytes();
        break;
    }
    QCOMPARE(result.bytes, expected);
}

void tst_InputFile::open_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bytesRead");
    QTest::addColumn<QString>("reason");

    // The limit column is never fetched by open(), and every row expects bytesRead 0: opening
    // reads nothing itself.
    QTest::newRow("regular") << Kind::Regular << qint64(40) << qint64(0) << int(InputFile::Read) << qint64(0)
                             << QString();
    QTest::newRow("resource") << Kind::Resource << qint64(0) << qint64(0) << int(InputFile::Read) << qint64(0)
                              << QString();
    addSpecialRows();
    QTest::newRow("missing") << Kind::Missing << qint64(0) << qint64(0) << int(InputFile::Missing) << qint64(0)
                             << "The file does not exist.";
}

// Readers that stream the file themselves get it open only when it is a
// regular file, and then read it whole; nothing else is left open.
void tst_InputFile::open()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, size);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const QString path = make(kind, QStringLiteral("run.dxd"), size);
    QVERIFY(!path.isEmpty());
    // The file is passed in unopened; open() decides whether it gets opened.
    QFile file(path);
    const InputFile::Result result = InputFile::open(file);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.reason, reason);
    QCOMPARE(result.bytesRead, qint64(0));
    // The handle is left open only on Read; a special kind or a missing name leaves it closed.
    QCOMPARE(file.isOpen(), status == InputFile::Read);
    if (status == InputFile::Read)
        QCOMPARE(file.readAll(), kind == Kind::Resource ? resourceBytes() : regularBytes(size));
}

void tst_InputFile::policyReadsOnlyRegularFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");

    const QString refused = QStringLiteral("The file is not a regular file: it is %1.");
    // Rows at and one byte over this bound test the limit that the importers use, not a limit
    // chosen in the test.
    const qint64 bound = ResultsFactory::MAX_INPUT_FILE_SIZE;
    QTest::newRow("export") << Kind::Regular << "data.csv" << qint64(1000) << QString();
    QTest::newRow("link to /dev/zero, .csv") << Kind::LinkToZero << "data.csv" << qint64(0)
                                             << refused.arg(QStringLiteral("a character device"));
    QTest::newRow("link to /dev/zero, .quorin") << Kind::LinkToZero << "x.quorin" << qint64(0)
                                                << refused.arg(QStringLiteral("a character device"));
    QTest::newRow("link to /dev/zero, .xlsx") << Kind::LinkToZero << "x.xlsx" << qint64(0)
                                              << refused.arg(QStringLiteral("a character device"));
    QTest::newRow("named pipe, .csv") << Kind::NamedPipe << "data.csv" << qint64(0)
                                      << refused.arg(QStringLiteral("a named pipe"));
    QTest::newRow("named pipe, .quorin") << Kind::NamedPipe << "x.quorin" << qint64(0)
                                         << refused.arg(QStringLiteral("a named pipe"));
    QTest::newRow("folder") << Kind::Folder << "x.quorin" << qint64(0) << refused.arg(QStringLiteral("a folder"));
    // The readers say themselves that there was nothing to read.
    QTest::newRow("missing") << Kind::Missing << "x.quorin" << qint64(0) << QString();
    // Sparse: no disk space is used; the bound's worth is read.
    QTest::newRow("at the import bound") << Kind::Regular << "big.csv" << bound << QString();
    // A regular file reports its size, so the reason gives the exact count and not "more than".
    QTest::newRow("one byte over the import bound")
        << Kind::Regular << "big.csv" << bound + 1
        << QStringLiteral("The file has %1 bytes; an input file may have at most %2.").arg(bound + 1).arg(bound);
}

// Every importer reads through the policy: it answers a regular file's
// bytes, up to the import bound, and refuses anything else with a reason
// for the user.
void tst_InputFile::policyReadsOnlyRegularFiles()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, error);

    QString path;
    // A row over 1000 bytes gets an empty file grown by resize, which writes no content from here,
    // and not one filled by regularBytes.
    if (kind == Kind::Regular && size > 1000) {
        path = make(Kind::Regular, name, 0);
        QFile sparse(path);
        QVERIFY(sparse.resize(size));
    } else {
        path = make(kind, name, size);
    }
    QVERIFY(!path.isEmpty());
    CNoSecurityPolicy policy;
    const QByteArray bytes = policy.openFile(QUrl::fromLocalFile(path));
    QCOMPARE(policy.openFileError(), error);
    // A missing file sets no reason, but it must still give no bytes.
    if (!error.isEmpty() || kind == Kind::Missing)
        QVERIFY(bytes.isEmpty());
    else if (size > 1000)
        QCOMPARE(bytes.size(), size);
    else
        QCOMPARE(bytes, regularBytes(size));
}

// Importers on several threads share one policy: each hears its own reason.
void tst_InputFile::policyReasonBelongsToItsThread()
{
    const QString pipe = make(Kind::NamedPipe, QStringLiteral("x.quorin"));
    const QString regular = make(Kind::Regular, QStringLiteral("y.quorin"), 20);
    QVERIFY(!pipe.isEmpty() && !regular.isEmpty());
    CNoSecurityPolicy policy;
    // The main thread's refusal sets its reason before the other thread runs.
    QVERIFY(policy.openFile(QUrl::fromLocalFile(pipe)).isEmpty());

    QByteArray otherBytes;
    QString otherError = QStringLiteral("not asked");
    // The lambda writes these locals by reference; wait() returns only after the thread ends, so
    // they are read only after that.
    std::unique_ptr<QThread> other(QThread::create([&]() {
        otherBytes = policy.openFile(QUrl::fromLocalFile(regular));
        otherError = policy.openFileError();
    }));
    other->start();
    // With no timeout, wait() blocks until the thread finishes and then returns true.
    QVERIFY(other->wait());
    QCOMPARE(otherBytes, regularBytes(20));
    QCOMPARE(otherError, QString());
    // The other thread's success left the main thread's reason in place: each thread keeps its own
    // reason.
    QCOMPARE(policy.openFileError(), QStringLiteral("The file is not a regular file: it is a named pipe."));
}

void tst_InputFile::streamingReadersOpenOnlyRegularFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << Kind::NamedPipe << "The file is not a regular file: it is a named pipe.";
    QTest::newRow("link to /dev/zero") << Kind::LinkToZero
                                       << "The file is not a regular file: it is a character device.";
    // A missing file gives an empty reason, so the XML reason check below is skipped.
    QTest::newRow("missing") << Kind::Missing << QString();
}

// The raw-data file and the test XML file reader stream their file: they
// too take only a regular file, and a pipe does not hold their open.
void tst_InputFile::streamingReadersOpenOnlyRegularFiles()
{
    QFETCH(Kind, kind);
    QFETCH(QString, reason);

    const QString raw = make(kind, QStringLiteral("run.dxd"));
    QVERIFY(!raw.isEmpty());
    CRawDataBinaryFile file;
    // Every row, the missing one included, is expected to fail with NotReadable and leave the file
    // closed.
    QVERIFY(!file.open(raw, CRawDataBinaryFile::Read));
    QVERIFY(!file.isOpen());
    QCOMPARE(file.lastError(), int(CRawDataBinaryFile::NotReadable));
    QCOMPARE(file.refusalReason(), reason);

    const QString xml = make(kind, QStringLiteral("test.xml"));
    QVERIFY(!xml.isEmpty());
    QFile source(xml);
    // The reader gets the QFile unopened and must open it itself.
    CTestXmlFileReader reader(source);
    QVERIFY(!reader.load(*m_environment->makeTest()));
    // After a refusal the source must not be left open, the case of a pipe included.
    QVERIFY(!source.isOpen());
    if (!reason.isEmpty())
        QVERIFY2(reader.lastError().contains(reason), qPrintable(reader.lastError()));
}

// QTEST_MAIN creates the application object that QCoreApplication::arguments() in commandLine()
// relies on.
QTEST_MAIN(tst_InputFile)
#include "tst_inputfile.moc"
