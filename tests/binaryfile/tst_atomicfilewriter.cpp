#include "FileSizeLimit.h"

#include "AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Target { New, Existing, Link, Chain, Folder, ParentIsFile, Proc };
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

// The user no one logs in as, who owns nothing of the test's.
constexpr uid_t NOBODY = 65534;

// Runs a stretch of a test as an ordinary user: root passes every
// permission check, so what the user may not write is refused only without
// its privileges. Root's id stays the saved one, so the end of the scope
// returns to it. A test already run by an ordinary user stays that user.
class OrdinaryUser
{
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        m_dropped = ::setresgid(NOBODY, NOBODY, 0) == 0 && ::setresuid(NOBODY, NOBODY, 0) == 0;
        m_failed = !m_dropped;
    }
    ~OrdinaryUser()
    {
        if (!m_dropped)
            return;
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)
            qFatal("cannot return to root after an unprivileged stretch");
        // Changing users made the process undumpable, which would keep the
        // leak checker from inspecting it at exit.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // Root that could not give up its privileges: permissions stop nothing.
    bool failed() const { return m_failed; }

private:
    bool m_dropped = false;
    bool m_failed = false;
};

// What a symbolic link holds; empty for anything else.
QString linkText(const QString &path)
{
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, length));
}

QString folderOf(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}

bool writesNewBytes(const QString &temporary)
{
    return writeBytes(temporary, NEW_BYTES);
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
    void writeBesideRefusesWhatSaveFileRefuses_data();
    void writeBesideRefusesWhatSaveFileRefuses();
};

void tst_AtomicFileWriter::writeBeside_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("writer");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("new-file") << int(Target::New) << int(Writer::Writes) << true;
    QTest::newRow("replaces-existing") << int(Target::Existing) << int(Writer::Writes) << true;
    QTest::newRow("link-keeps-pointing") << int(Target::Link) << int(Writer::Writes) << true;
    QTest::newRow("two-link-chain-replaces-the-file") << int(Target::Chain) << int(Writer::Writes) << true;
    QTest::newRow("two-link-chain-writer-fails") << int(Target::Chain) << int(Writer::ReturnsFalse) << false;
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
    case Target::Chain:
        // report.pdf -> links/middle.pdf -> ../real.pdf, both relative.
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("real.pdf")), OLD_BYTES));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("links")));
        QVERIFY(::symlink("../real.pdf", QFile::encodeName(folder.filePath(QStringLiteral("links/middle.pdf")))
                                             .constData())
                == 0);
        QVERIFY(::symlink("links/middle.pdf", QFile::encodeName(path).constData()) == 0);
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
            // The writer gets an existing, empty file beside the file replaced.
            const QString replaced = Target(target) == Target::Chain ? folder.filePath(QStringLiteral("real.pdf"))
                                                                     : path;
            if (!QFileInfo(temporary).isFile() || QFileInfo(temporary).size() != 0
                || folderOf(temporary) != folderOf(replaced))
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
    case Target::Chain: {
        // Both links stay as they were; the file at the end holds the write.
        const QString middle = folder.filePath(QStringLiteral("links/middle.pdf"));
        QCOMPARE(linkText(path), QStringLiteral("links/middle.pdf"));
        QCOMPARE(linkText(middle), QStringLiteral("../real.pdf"));
        QCOMPARE(entries(folder.filePath(QStringLiteral("links"))), QStringList{QStringLiteral("middle.pdf")});
        QCOMPARE(readAll(folder.filePath(QStringLiteral("real.pdf"))), succeeds ? NEW_BYTES : OLD_BYTES);
        QCOMPARE(readAll(path), succeeds ? NEW_BYTES : OLD_BYTES);
        break;
    }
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

// An existing file the user may not write is refused by the writer that
// writes beside it exactly as by the streaming writer (QSaveFile), the
// reference: renaming over it needs only the folder's permission, which the
// user has. The old file keeps every byte, nothing is left in the folder,
// and the reason names the file.
void tst_AtomicFileWriter::writeBesideRefusesWhatSaveFileRefuses_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("writable");

    QTest::newRow("own-read-only-0444") << "user" << 0444 << false;
    QTest::newRow("another-users-0644") << "other" << 0644 << false;
    QTest::newRow("own-writable-0644") << "user" << 0644 << true;
    QTest::newRow("another-users-0666") << "other" << 0666 << true;
}

void tst_AtomicFileWriter::writeBesideRefusesWhatSaveFileRefuses()
{
    QFETCH(QString, owner);
    QFETCH(int, mode);
    QFETCH(bool, writable);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A folder every user may write in.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    const QByteArray encoded = QFile::encodeName(path);
    if (owner == QLatin1String("other")) {
        // Another user's file can only be made by root, here before the
        // test gives up its privileges.
        if (::geteuid() != 0)
            QSKIP("only root can make a file that another user owns");
        QVERIFY(writeBytes(path, OLD_BYTES));
        QVERIFY(::chmod(encoded.constData(), mode_t(mode)) == 0);
    }

    OrdinaryUser user;
    if (user.failed())
        QSKIP("root cannot give up its privileges here, and permissions stop nothing for root");
    if (owner == QLatin1String("user")) {
        QVERIFY(writeBytes(path, OLD_BYTES));
        QVERIFY(::chmod(encoded.constData(), mode_t(mode)) == 0);
    }
    const QStringList before = entries(folder.path());

    QString besideError;
    const bool beside = AtomicFileWriter::writeBeside(path, writesNewBytes, &besideError);
    QCOMPARE(entries(folder.path()), before);
    QCOMPARE(readAll(path), beside ? NEW_BYTES : OLD_BYTES);
    QVERIFY(writeBytes(path, OLD_BYTES) || !writable);

    QString streamingError;
    const bool streaming = AtomicFileWriter::writeFile(path, NEW_BYTES, &streamingError);
    QCOMPARE(entries(folder.path()), before);
    QCOMPARE(readAll(path), streaming ? NEW_BYTES : OLD_BYTES);

    QCOMPARE(streaming, writable);
    QCOMPARE(beside, streaming);
    if (!writable) {
        QVERIFY2(besideError.contains(QStringLiteral("not writable")) && besideError.contains(path),
                 qPrintable(besideError));
        struct stat info {};
        QVERIFY(::stat(encoded.constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 07777), mode);
    }
}

QTEST_GUILESS_MAIN(tst_AtomicFileWriter)
#include "tst_atomicfilewriter.moc"
