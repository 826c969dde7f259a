#include "FileSizeLimit.h"

#include "AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

enum class Target { New, Existing, Link, Folder, ParentIsFile, Proc };
enum class Writer { Writes, ReturnsFalse, WritesNothing, RemovesFile, FillsDisk };

const QByteArray OLD_BYTES("the report as it was\n");
const QByteArray NEW_BYTES("%PDF-1.4 a new report\n%%EOF\n");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// The write path for writers that write by file name: the file replaces the
// target only when the writer succeeded, and nothing else ever stays.
class tst_AtomicFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void writeBeside_data();
    void writeBeside();
    void writeBesideKeepsPermissions();
};

void tst_AtomicFileWriter::writeBeside_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("writer");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("new-file") << int(Target::New) << int(Writer::Writes) << true;
    QTest::newRow("replaces-existing") << int(Target::Existing) << int(Writer::Writes) << true;
    QTest::newRow("link-keeps-pointing") << int(Target::Link) << int(Writer::Writes) << true;
    QTest::newRow("writer-fails-new") << int(Target::New) << int(Writer::ReturnsFalse) << false;
    QTest::newRow("writer-fails-existing") << int(Target::Existing) << int(Writer::ReturnsFalse) << false;
    QTest::newRow("empty-result") << int(Target::Existing) << int(Writer::WritesNothing) << false;
    QTest::newRow("writer-removed-file") << int(Target::Existing) << int(Writer::RemovesFile) << false;
    QTest::newRow("disk-full-existing") << int(Target::Existing) << int(Writer::FillsDisk) << false;
    QTest::newRow("disk-full-new") << int(Target::New) << int(Writer::FillsDisk) << false;
    QTest::newRow("target-is-folder") << int(Target::Folder) << int(Writer::Writes) << false;
    QTest::newRow("parent-is-file") << int(Target::ParentIsFile) << int(Writer::Writes) << false;
    QTest::newRow("proc") << int(Target::Proc) << int(Writer::Writes) << false;
}

void tst_AtomicFileWriter::writeBeside()
{
    QFETCH(int, target);
    QFETCH(int, writer);
    QFETCH(bool, succeeds);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString path = folder.filePath(QStringLiteral("report.pdf"));
    QStringList before;
    switch (Target(target)) {
    case Target::New:
        break;
    case Target::Existing:
        QVERIFY(writeBytes(path, OLD_BYTES));
        break;
    case Target::Link:
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("real.pdf")), OLD_BYTES));
        QVERIFY(QFile::link(QStringLiteral("real.pdf"), path));
        break;
    case Target::Folder:
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("report.pdf")));
        break;
    case Target::ParentIsFile:
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("plain")), OLD_BYTES));
        path = folder.filePath(QStringLiteral("plain/report.pdf"));
        break;
    case Target::Proc:
        path = QStringLiteral("/proc/report.pdf");
        before = entries(QStringLiteral("/proc"));
        break;
    }
    const QStringList folderBefore = entries(folder.path());

    int calls = 0;
    QString given;
    QString error;
    const bool ok = AtomicFileWriter::writeBeside(
        path,
        [&](const QString &temporary) {
            ++calls;
            given = temporary;
            // The writer gets an existing, empty file beside the target.
            if (!QFileInfo(temporary).isFile() || QFileInfo(temporary).size() != 0
                || QFileInfo(temporary).absolutePath() != QFileInfo(path).absolutePath())
                return false;
            switch (Writer(writer)) {
            case Writer::Writes:
                return writeBytes(temporary, NEW_BYTES);
            case Writer::ReturnsFalse:
                writeBytes(temporary, NEW_BYTES);
                return false;
            case Writer::WritesNothing:
                return true;
            case Writer::RemovesFile:
                return QFile::remove(temporary);
            case Writer::FillsDisk: {
                TestSupport::FileSizeLimit limit(NEW_BYTES.size() / 2);
                if (!limit.isValid())
                    return false;
                return writeBytes(temporary, NEW_BYTES);
            }
            }
            return false;
        },
        &error);

    QCOMPARE(ok, succeeds);
    QCOMPARE(error.isEmpty(), succeeds);
    if (Target(target) == Target::ParentIsFile || Target(target) == Target::Proc
        || Target(target) == Target::Folder) {
        QCOMPARE(calls, 0);
    } else {
        QCOMPARE(calls, 1);
        QVERIFY(!QFileInfo::exists(given));
    }
    if (Target(target) == Target::Proc) {
        QVERIFY(!QFileInfo::exists(path));
        return;
    }

    // Nothing but the target (and what was there) remains in the folder.
    QStringList expectedEntries = folderBefore;
    if (succeeds && Target(target) == Target::New)
        expectedEntries = QStringList{QStringLiteral("report.pdf")};
    QCOMPARE(entries(folder.path()), expectedEntries);

    switch (Target(target)) {
    case Target::New:
        QCOMPARE(QFileInfo::exists(path), succeeds);
        if (succeeds)
            QCOMPARE(readAll(path), NEW_BYTES);
        break;
    case Target::Existing:
        QCOMPARE(readAll(path), succeeds ? NEW_BYTES : OLD_BYTES);
        break;
    case Target::Link:
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readAll(folder.filePath(QStringLiteral("real.pdf"))), NEW_BYTES);
        break;
    case Target::Folder:
        QVERIFY(QFileInfo(path).isDir());
        break;
    case Target::ParentIsFile:
        QCOMPARE(readAll(folder.filePath(QStringLiteral("plain"))), OLD_BYTES);
        break;
    case Target::Proc:
        break;
    }
}

// A replaced file keeps the permissions its owner gave it.
void tst_AtomicFileWriter::writeBesideKeepsPermissions()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("shared.pdf"));
    QVERIFY(writeBytes(path, OLD_BYTES));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);

    QVERIFY(AtomicFileWriter::writeBeside(path, [](const QString &temporary) {
        return writeBytes(temporary, NEW_BYTES);
    }));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), 0640);
    QCOMPARE(readAll(path), NEW_BYTES);
}

QTEST_GUILESS_MAIN(tst_AtomicFileWriter)
#include "tst_atomicfilewriter.moc"
