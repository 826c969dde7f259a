#include "FileSizeLimit.h"
#include "FuseMount.h"
#include "PlantedLink.h"
#include "SmallFileSystem.h"
#include "StickyFolderLink.h"

#include "AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Target { New, Existing, Link, Chain, Folder, ParentIsFile, Proc };
enum class Writer { Writes, ReturnsFalse, WritesNothing, RemovesFile, FillsDisk };

const QByteArray OLD_BYTES("the report as it was\n");
const QByteArray NEW_BYTES("%PDF-1.4 a new report\n%%EOF\n");

// A file's bytes by a name that need not be text; empty when it cannot be read.
QByteArray readRaw(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(got));
    ::close(fd);
    return bytes;
}

// Writes bytes as the whole file at path, made with the usual mode.
bool writeRaw(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && whole;
}

// What a symbolic link holds, byte for byte; empty for anything else.
QByteArray rawLinkText(const QByteArray &path)
{
    char text[4096];
    const ssize_t length = ::readlink(path.constData(), text, sizeof text);
    return length < 0 ? QByteArray() : QByteArray(text, qsizetype(length));
}

QByteArray readAll(const QString &path)
{
    return readRaw(QFile::encodeName(path));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeRaw(QFile::encodeName(path), bytes);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

using TestSupport::NOBODY;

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
    return QFile::decodeName(rawLinkText(QFile::encodeName(path)));
}

QString folderOf(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}

bool writesNewBytes(const QString &temporary, QString *)
{
    return writeBytes(temporary, NEW_BYTES);
}

// Where the writer's file lies: in a folder private to its owner, beside
// the file replaced, gone once the write is over.
struct PrivateFolder
{
    QString file;
    QString path;
    uint mode = 0;
    uid_t owner = 0;
    QString besideFolder;
};

PrivateFolder privateFolderOf(const QString &temporary)
{
    PrivateFolder seen;
    // The writer's path reaches the file through a link to it
    // (/proc/self/fd/N): where the file really lies counts.
    seen.file = QFileInfo(temporary).canonicalFilePath();
    seen.path = QFileInfo(seen.file).absolutePath();
    struct stat info {};
    if (::lstat(QFile::encodeName(seen.path).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        seen.mode = info.st_mode & 07777;
        seen.owner = info.st_uid;
    }
    seen.besideFolder = folderOf(seen.path);
    return seen;
}

// A folder's names as the system holds them (not all of them are text).
QList<QByteArray> rawEntries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *list = ::opendir(folder.constData());
    if (!list)
        return names;
    while (const dirent *entry = ::readdir(list)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(list);
    std::sort(names.begin(), names.end());
    return names;
}

// Everything under a folder, by name relative to it: a file's bytes, a
// link's text, a folder's mark. Two equal trees hold the same names and bytes.
QMap<QByteArray, QByteArray> treeOf(const QByteArray &folder, const QByteArray &prefix = QByteArray())
{
    QMap<QByteArray, QByteArray> tree;
    for (const QByteArray &name : rawEntries(folder)) {
        const QByteArray path = folder + '/' + name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            tree.insert(prefix + name, "<folder>");
            tree.insert(treeOf(path, prefix + name + '/'));
        } else if (S_ISLNK(info.st_mode)) {
            tree.insert(prefix + name, "-> " + rawLinkText(path));
        } else {
            tree.insert(prefix + name, readRaw(path));
        }
    }
    return tree;
}

// A folder of the user's with a file and a subfolder holding another: what
// a clean-up that followed a link would empty.
bool makeUsersFolder(const QString &folder)
{
    return QDir().mkpath(folder + QStringLiteral("/sub")) && writeBytes(folder + QStringLiteral("/keep.txt"), OLD_BYTES)
           && writeBytes(folder + QStringLiteral("/sub/deep.txt"), OLD_BYTES);
}

// The three ways a file is written by name.
enum class WritePath { WholeFile, Streaming, Beside };

const char *writePathName(WritePath path)
{
    switch (path) {
    case WritePath::WholeFile:
        return "whole-file";
    case WritePath::Streaming:
        return "streaming";
    case WritePath::Beside:
        return "beside";
    }
    return "";
}

bool writeThrough(WritePath path, const QString &target, const QByteArray &bytes, QString *error)
{
    switch (path) {
    case WritePath::WholeFile:
        return AtomicFileWriter::writeFile(target, bytes, error);
    case WritePath::Streaming: {
        // Part through the device, part through write(), as streaming
        // writers mix them.
        AtomicFileWriter writer(target);
        const QByteArray head = bytes.left(4);
        const bool ok = writer.open() && writer.device()->write(head) == head.size()
                        && writer.write(bytes.mid(head.size())) && writer.commit();
        *error = writer.errorString();
        return ok;
    }
    case WritePath::Beside:
        return AtomicFileWriter::writeBeside(
            target,
            [&](const QString &temporary, QString *reason) {
                if (writeBytes(temporary, bytes))
                    return true;
                // The writer's reason, as a printer gives the system's.
                *reason = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            },
            error);
    }
    return false;
}

// What became of saves raced by another user.
struct RacedSaves
{
    int saved = 0;
    int refused = 0;
    // The first thing that went wrong; empty when nothing did.
    QString wrong;
};

// Saves to name again and again, different bytes each time, while another
// user races the saves: each success must leave exactly its bytes at the
// name, each refusal must give a reason, and harmed (asked after every
// attempt) names any harm done elsewhere. Stops at the first wrong.
RacedSaves saveWhileRaced(WritePath path, const QString &name, int attempts, bool freeTheName,
                          const std::function<QString(int attempt)> &harmed)
{
    RacedSaves saves;
    const QByteArray encodedName = QFile::encodeName(name);
    for (int attempt = 0; attempt < attempts && saves.wrong.isEmpty(); ++attempt) {
        const QByteArray bytes = "attempt " + QByteArray::number(attempt) + '\n';
        QString error;
        if (writeThrough(path, name, bytes, &error)) {
            ++saves.saved;
            struct stat info {};
            if (::lstat(encodedName.constData(), &info) != 0 || !S_ISREG(info.st_mode))
                saves.wrong = QStringLiteral("attempt %1 reported success, but the name is no file").arg(attempt);
            else if (readAll(name) != bytes)
                saves.wrong = QStringLiteral("attempt %1 reported success, but the name holds other bytes").arg(attempt);
            if (freeTheName)
                ::unlink(encodedName.constData());
        } else {
            ++saves.refused;
            if (error.isEmpty())
                saves.wrong = QStringLiteral("attempt %1 failed without a reason").arg(attempt);
        }
        const QString harm = harmed(attempt);
        if (!harm.isEmpty())
            saves.wrong = harm;
    }
    return saves;
}

// Another user's process (nobody): forked, it does its work until it is
// stopped. Only system calls run in the child: the test process has threads.
class OtherUsersProcess
{
public:
    OtherUsersProcess() = default;
    ~OtherUsersProcess() { stop(); }
    OtherUsersProcess(const OtherUsersProcess &) = delete;
    OtherUsersProcess &operator=(const OtherUsersProcess &) = delete;

    // work runs in the child and never returns.
    template <typename Work>
    void start(const Work &work)
    {
        m_child = ::fork();
        if (m_child != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::setresgid(NOBODY, NOBODY, NOBODY) != 0 || ::setresuid(NOBODY, NOBODY, NOBODY) != 0)
            ::_exit(1);
        work();
        ::_exit(1);
    }
    bool isValid() const { return m_child > 0; }
    // True when the process was still at work: it never gave up on its own.
    bool stop()
    {
        if (m_child <= 0)
            return false;
        int status = 0;
        const bool running = ::waitpid(m_child, &status, WNOHANG) == 0;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, &status, 0);
        m_child = -1;
        return running;
    }

private:
    pid_t m_child = -1;
};

// Another user plants a link at one name, to a file of ours, and takes it
// away again, as fast as it can: the race an attacker on a shared machine
// runs against a save.
void plantLinks(OtherUsersProcess &process, const QString &name, const QString &pointsAt)
{
    const QByteArray link = QFile::encodeName(name);
    const QByteArray target = QFile::encodeName(pointsAt);
    process.start([&] {
        for (;;) {
            ::symlink(target.constData(), link.constData());
            ::unlink(link.constData());
        }
    });
}

// Another user watches a folder it may write (a group's shared folder
// without the sticky bit): each folder whose name starts with prefix is
// moved aside (".aside.N" in the same folder) the moment it appears, and a
// link to a folder of ours is left at its name: the race an attacker runs
// against the writer's private folders. True once the watch stands.
bool swapFolders(OtherUsersProcess &process, const QString &watched, const QByteArray &prefix,
                 const QString &pointsAt)
{
    // Every name is made before the fork.
    const QByteArray folder = QFile::encodeName(watched) + '/';
    const QByteArray aside = folder + ".aside.";
    const QByteArray target = QFile::encodeName(pointsAt);
    if (folder.size() + 300 > PATH_MAX)
        return false;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    process.start([&] {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, folder.constData(), IN_CREATE) < 0
            || ::write(ready[1], "r", 1) != 1)
            return;
        alignas(inotify_event) char events[8192];
        char from[PATH_MAX];
        char to[PATH_MAX];
        unsigned swapped = 0;
        for (;;) {
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const size_t nameLength = ::strnlen(event->name, event->len);
                if (!(event->mask & IN_ISDIR) || nameLength == 0 || nameLength > 255
                    || std::strncmp(event->name, prefix.constData(), size_t(prefix.size())) != 0)
                    continue;
                std::memcpy(from, folder.constData(), size_t(folder.size()));
                std::memcpy(from + folder.size(), event->name, nameLength);
                from[folder.size() + qsizetype(nameLength)] = '\0';
                // ".aside." and the count, written out by hand.
                std::memcpy(to, aside.constData(), size_t(aside.size()));
                char digits[16];
                int count = 0;
                for (unsigned n = ++swapped; n > 0 || count == 0; n /= 10)
                    digits[count++] = char('0' + n % 10);
                char *end = to + aside.size();
                while (count > 0)
                    *end++ = digits[--count];
                *end = '\0';
                if (::rename(from, to) == 0)
                    ::symlink(target.constData(), from);
            }
        }
    });
    ::close(ready[1]);
    char answer = 0;
    const bool watching = process.isValid() && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    return watching;
}

// Rows for each of the three ways a file is written by name.
void addWritePathRows()
{
    QTest::addColumn<int>("path");
    for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside})
        QTest::addRow("%s", writePathName(path)) << int(path);
}

// Rows for each of the given ways of writing, as a new file and over one.
void addNewAndExistingRows(std::initializer_list<WritePath> paths)
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("existing");
    for (const WritePath path : paths) {
        for (const bool existing : {false, true}) {
            QTest::addRow("%s, %s", writePathName(path), existing ? "over-a-file" : "new-file")
                << int(path) << existing;
        }
    }
}

// One save of NEW_BYTES to name by path, during which swap runs once, with
// the private folder's path, the instant the writer made it: what another
// user may do there. swap says whether it did what it meant to.
struct SwappedSave
{
    bool ok = false;
    QString error;
    QString made;
    // How many private folders were made, and whether the swap was done.
    int swaps = 0;
    bool swapped = false;
};

SwappedSave saveWithPrivateFolderSwapped(WritePath path, const QString &name,
                                         const std::function<bool(const QString &made)> &swap)
{
    SwappedSave save;
    const auto reset = qScopeGuard([] { AtomicFileWriter::setAfterPrivateFolder({}); });
    AtomicFileWriter::setAfterPrivateFolder([&](const QString &folder) {
        if (save.swaps++ > 0)
            return;
        save.made = folder;
        save.swapped = swap(folder);
    });
    save.ok = writeThrough(path, name, NEW_BYTES, &save.error);
    return save;
}

// Moves the folder at made aside and puts replacement in its place, or a
// link to it.
bool moveAsideFor(const QString &made, const QString &aside, const QString &replacement, bool asLink)
{
    const QByteArray name = QFile::encodeName(made);
    const QByteArray other = QFile::encodeName(replacement);
    return ::rename(name.constData(), QFile::encodeName(aside).constData()) == 0
           && (asLink ? ::symlink(other.constData(), name.constData()) : ::rename(other.constData(), name.constData()))
                  == 0;
}

// Every descriptor the process may open is taken for the scope but spare
// ones: how a save meets a process that has run out of them. The limit is
// lowered first, so that taking them all is quick.
class DescriptorsUsedUp
{
public:
    explicit DescriptorsUsedUp(int spare)
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 1024);
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            return;
        m_lowered = true;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                m_full = errno == EMFILE;
                break;
            }
            m_taken.append(fd);
        }
        for (int i = 0; i < spare && !m_taken.isEmpty(); ++i)
            ::close(m_taken.takeLast());
    }
    ~DescriptorsUsedUp()
    {
        for (const int fd : std::as_const(m_taken))
            ::close(fd);
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp &) = delete;
    DescriptorsUsedUp &operator=(const DescriptorsUsedUp &) = delete;

    // True when every descriptor but the spare ones was taken.
    bool isValid() const { return m_full; }

private:
    rlimit m_saved {};
    QList<int> m_taken;
    bool m_lowered = false;
    bool m_full = false;
};

// Every name made in a folder, or moved into it, while it is watched: what
// the disk beneath a FUSE view holds, if only for an instant.
class NamesMade
{
public:
    explicit NamesMade(const QString &folder)
        : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_valid = m_watch >= 0
                  && ::inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) >= 0;
    }
    ~NamesMade()
    {
        if (m_watch >= 0)
            ::close(m_watch);
    }
    NamesMade(const NamesMade &) = delete;
    NamesMade &operator=(const NamesMade &) = delete;

    bool isValid() const { return m_valid; }
    // The names seen so far, in the order they came.
    QStringList names()
    {
        alignas(inotify_event) char events[8192];
        ssize_t got = 0;
        while ((got = ::read(m_watch, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const size_t length = ::strnlen(event->name, event->len);
                if (length > 0)
                    m_names << QFile::decodeName(QByteArray(event->name, qsizetype(length)));
            }
        }
        return m_names;
    }

private:
    int m_watch = -1;
    bool m_valid = false;
    QStringList m_names;
};

// The one private folder a writer has made beside name so far.
QString privateFolderBeside(const QString &name)
{
    const QFileInfo target(name);
    const QStringList made = QDir(target.absolutePath())
                                 .entryList({QLatin1Char('.') + target.fileName() + QStringLiteral(".*")},
                                            QDir::AllEntries | QDir::Hidden | QDir::System);
    return made.size() == 1 ? target.absolutePath() + QLatin1Char('/') + made.first() : QString();
}

// When a folder last had a name made or removed in it (renaming the folder
// itself changes only its change time).
qint64 modifiedAt(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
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
    void keepsPermissions_data();
    void keepsPermissions();
    void refusesWhatTheUserMayNotWrite_data();
    void refusesWhatTheUserMayNotWrite();
    void writeBesideKeepsOtherUsersOut();
    void followsLinksAsOpenWould_data();
    void followsLinksAsOpenWould();
    void writeBesideNamesFullDisk_data();
    void writeBesideNamesFullDisk();
    void streamingLeavesTheOldFile_data();
    void streamingLeavesTheOldFile();
    void linkPlantedAfterCheck_data();
    void linkPlantedAfterCheck();
    void racedLinkNeverFollowed_data();
    void racedLinkNeverFollowed();
    void privateFolderSwapped_data();
    void privateFolderSwapped();
    void racedPrivateFolderSwap_data();
    void racedPrivateFolderSwap();
    void folderAboveSwapped_data();
    void folderAboveSwapped();
    void linkToNonTextName_data();
    void linkToNonTextName();
    void fileSystemsWithoutOwners_data();
    void fileSystemsWithoutOwners();
    void refusedModeCopyNeverWidens_data();
    void refusedModeCopyNeverWidens();
    void newFileSwappedByAnotherUser_data();
    void newFileSwappedByAnotherUser();
    void umaskWithoutOwnersSearch_data();
    void umaskWithoutOwnersSearch();
    void descriptorsRunOut_data();
    void descriptorsRunOut();
    void privateFolderMovedAfterTaken_data();
    void privateFolderMovedAfterTaken();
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
    PrivateFolder inside;
    QString error;
    const bool ok = AtomicFileWriter::writeBeside(
        path,
        [&](const QString &temporary, QString *) {
            ++calls;
            inside = privateFolderOf(temporary);
            // The writer gets an existing, empty file in a folder only the
            // user may enter, beside the file replaced.
            const QString replaced = Target(target) == Target::Chain ? folder.filePath(QStringLiteral("real.pdf"))
                                                                     : path;
            if (!QFileInfo(temporary).isFile() || QFileInfo(temporary).size() != 0
                || inside.besideFolder != folderOf(replaced) || inside.mode != 0700 || inside.owner != ::geteuid())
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
                // By its name in the private folder: the path given reaches
                // the file itself, which no writer can remove through it.
                return writeBytes(temporary, NEW_BYTES) && QFile::remove(inside.file);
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
        QVERIFY(!inside.file.isEmpty());
        QVERIFY(!QFileInfo::exists(inside.file));
        QCOMPARE(inside.mode, 0700u);
        QCOMPARE(inside.owner, ::geteuid());
        QVERIFY(!QFileInfo::exists(inside.path));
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

// A replaced file keeps the permission bits its owner gave it, by every
// write path. A set-user-ID or set-group-ID bit is not handed on to the new
// bytes (Qt's save file never carried them either).
void tst_AtomicFileWriter::keepsPermissions_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kept");
    for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside}) {
        QTest::addRow("%s, 0640", writePathName(path)) << int(path) << 0640 << 0640;
        QTest::addRow("%s, 0604", writePathName(path)) << int(path) << 0604 << 0604;
        QTest::addRow("%s, set-id-bits-dropped", writePathName(path)) << int(path) << 06755 << 0755;
    }
}

void tst_AtomicFileWriter::keepsPermissions()
{
    QFETCH(int, path);
    QFETCH(int, mode);
    QFETCH(int, kept);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("shared.pdf"));
    QVERIFY(writeBytes(name, OLD_BYTES));
    QVERIFY(::chmod(QFile::encodeName(name).constData(), mode_t(mode)) == 0);

    QString error;
    QVERIFY2(writeThrough(WritePath(path), name, NEW_BYTES, &error), qPrintable(error));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(name).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), kept);
    QCOMPARE(readAll(name), NEW_BYTES);
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("shared.pdf")});
}

// An existing file the user may not write is refused by both writers, as
// the system refuses to open it for writing (the reference), although
// renaming over it needs only the folder's permission, which the user has.
// The old file keeps every byte, nothing is left in the folder, and the
// reason names the file.
void tst_AtomicFileWriter::refusesWhatTheUserMayNotWrite_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("writable");

    QTest::newRow("own-read-only-0444") << "user" << 0444 << false;
    QTest::newRow("another-users-0644") << "other" << 0644 << false;
    QTest::newRow("own-writable-0644") << "user" << 0644 << true;
    QTest::newRow("another-users-0666") << "other" << 0666 << true;
}

void tst_AtomicFileWriter::refusesWhatTheUserMayNotWrite()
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
    // The system's own answer: whether the file opens for writing.
    const int opened = ::open(encoded.constData(), O_WRONLY | O_CLOEXEC);
    const bool systemWrites = opened >= 0;
    if (opened >= 0)
        ::close(opened);
    QCOMPARE(systemWrites, writable);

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

// In a folder other users may write (a lab's shared folder: group or world
// writable, no sticky bit), another user who swaps the writer's file for a
// link while the writer works can redirect nothing: the file lies in a
// folder only its owner may enter, so its name there can neither be removed
// nor replaced. The other user's attempt runs as nobody, inside the write,
// before the writer opens its path.
void tst_AtomicFileWriter::writeBesideKeepsOtherUsersOut()
{
    if (::geteuid() != 0)
        QSKIP("two users are needed: the writer and another user, which only root can switch between");
    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    QVERIFY(shared.isValid() && elsewhere.isValid());
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, OLD_BYTES));
    const QString path = shared.filePath(QStringLiteral("report.pdf"));
    QVERIFY(writeBytes(path, OLD_BYTES));

    int swapError = 0;
    QString error;
    const bool ok = AtomicFileWriter::writeBeside(
        path,
        [&](const QString &temporary, QString *) {
            {
                // Its name in the private folder: /proc/self/fd is closed to
                // another user.
                const QByteArray name = QFile::encodeName(privateFolderOf(temporary).file);
                OrdinaryUser other;
                if (other.failed() || name.isEmpty())
                    return false;
                // Both steps must fail; the link is tried even when the
                // removal was refused, as an attacker would.
                const bool removed = ::unlink(name.constData()) == 0;
                swapError = removed ? 0 : errno;
                if (::symlink(QFile::encodeName(victim).constData(), name.constData()) == 0)
                    swapError = 0;
            }
            return writeBytes(temporary, NEW_BYTES);
        },
        &error);

    QCOMPARE(readAll(victim), OLD_BYTES);
    QCOMPARE(swapError, EACCES);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readAll(path), NEW_BYTES);
    QCOMPARE(entries(shared.path()), QStringList{QStringLiteral("report.pdf")});
}

// The chain of links to the target is followed as the system follows it
// when it opens a file, by both writers: in a folder every user may write
// that has the sticky bit (/tmp), a link is followed only when it belongs to
// the user or to the folder's owner, so a link another user planted there is
// refused (the old file it points at keeps every byte and nothing is left
// anywhere). Links elsewhere are followed whoever made them.
void tst_AtomicFileWriter::followsLinksAsOpenWould_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderOwnedByOther");
    QTest::addColumn<bool>("linkOwnedByOther");
    QTest::addColumn<bool>("throughMiddle");
    QTest::addColumn<bool>("followed");

    for (const bool beside : {true, false}) {
        const char *writer = beside ? "beside" : "whole-file";
        QTest::addRow("%s, sticky-shared-others-link", writer) << beside << 01777 << false << true << false << false;
        QTest::addRow("%s, sticky-shared-others-link-mid-chain", writer)
            << beside << 01777 << false << true << true << false;
        QTest::addRow("%s, sticky-shared-own-link", writer) << beside << 01777 << false << false << false << true;
        QTest::addRow("%s, sticky-shared-own-link-mid-chain", writer)
            << beside << 01777 << false << false << true << true;
        QTest::addRow("%s, sticky-shared-folder-owners-link", writer)
            << beside << 01777 << true << true << false << true;
        QTest::addRow("%s, sticky-not-shared-others-link", writer) << beside << 01755 << false << true << false << true;
        QTest::addRow("%s, shared-not-sticky-others-link", writer) << beside << 0777 << false << true << false << true;
    }
}

void tst_AtomicFileWriter::followsLinksAsOpenWould()
{
    QFETCH(bool, beside);
    QFETCH(int, folderMode);
    QFETCH(bool, folderOwnedByOther);
    QFETCH(bool, linkOwnedByOther);
    QFETCH(bool, throughMiddle);
    QFETCH(bool, followed);

    if ((folderOwnedByOther || linkOwnedByOther) && ::geteuid() != 0)
        QSKIP("only root can make a link or a folder that another user owns");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString linkFolder = top.filePath(QStringLiteral("shared"));
    const QString realFolder = top.filePath(QStringLiteral("real"));
    QVERIFY(QDir(top.path()).mkdir(QStringLiteral("shared")) && QDir(top.path()).mkdir(QStringLiteral("real")));
    const QString real = realFolder + QStringLiteral("/report.pdf");
    QVERIFY(writeBytes(real, OLD_BYTES));
    const QString link = linkFolder + QStringLiteral("/report.pdf");
    QVERIFY(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()) == 0);
    if (linkOwnedByOther)
        QVERIFY(::lchown(QFile::encodeName(link).constData(), NOBODY, NOBODY) == 0);
    if (folderOwnedByOther)
        QVERIFY(::chown(QFile::encodeName(linkFolder).constData(), NOBODY, NOBODY) == 0);
    QVERIFY(::chmod(QFile::encodeName(linkFolder).constData(), mode_t(folderMode)) == 0);
    // The user's own link, in the user's own folder, leads through the shared one.
    QString target = link;
    if (throughMiddle) {
        target = top.filePath(QStringLiteral("mine.pdf"));
        QVERIFY(::symlink("shared/report.pdf", QFile::encodeName(target).constData()) == 0);
    }

    QString error;
    const bool ok = beside ? AtomicFileWriter::writeBeside(target, writesNewBytes, &error)
                           : AtomicFileWriter::writeFile(target, NEW_BYTES, &error);
    QCOMPARE(ok, followed);
    QCOMPARE(readAll(real), followed ? NEW_BYTES : OLD_BYTES);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(linkText(link), real);
    if (throughMiddle)
        QCOMPARE(linkText(target), QStringLiteral("shared/report.pdf"));
    QCOMPARE(entries(realFolder), QStringList{QStringLiteral("report.pdf")});
    QCOMPARE(entries(linkFolder), QStringList{QStringLiteral("report.pdf")});
    QCOMPARE(entries(top.path()), throughMiddle ? (QStringList{"mine.pdf", "real", "shared"})
                                                : (QStringList{"real", "shared"}));
    if (!followed)
        QVERIFY2(error.contains(QStringLiteral("Permission denied")) && error.contains(link), qPrintable(error));
    else
        QVERIFY2(error.isEmpty(), qPrintable(error));
}

// A disk that fills up during the write is named as the system names it,
// whatever the writer made of it (a zip library's generic error, a printer
// that says nothing), and the old file keeps every byte. A disk that reports
// no size at all (fusefat; tmpfs of no set size) is never called full: the
// writer's own reason stands.
void tst_AtomicFileWriter::writeBesideNamesFullDisk_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("full-disk") << true;
    QTest::newRow("disk-without-a-size") << false;
}

void tst_AtomicFileWriter::writeBesideNamesFullDisk()
{
    QFETCH(bool, full);
    TestSupport::SmallFileSystem disk(full ? 256 * 1024 : 0);
    if (!disk.isValid())
        QSKIP("a small file system cannot be mounted here (only root with the right may mount)");
    const QString path = disk.filePath(QStringLiteral("report.pdf"));
    QVERIFY(writeBytes(path, OLD_BYTES));
    if (full) {
        QVERIFY(disk.fill());
    } else {
        struct statvfs info {};
        QVERIFY(::statvfs(QFile::encodeName(disk.path()).constData(), &info) == 0);
        QCOMPARE(info.f_blocks, fsblkcnt_t(0));
    }
    const QStringList before = entries(disk.path());

    QString error;
    const bool ok = AtomicFileWriter::writeBeside(
        path,
        [](const QString &temporary, QString *reason) {
            writeBytes(temporary, NEW_BYTES);
            *reason = QStringLiteral("The printer wrote nothing.");
            return false;
        },
        &error);
    QVERIFY(!ok);
    const QString expected = full ? QString::fromLocal8Bit(std::strerror(ENOSPC))
                                  : QStringLiteral("The printer wrote nothing.");
    QCOMPARE(error, expected);
    QCOMPARE(readAll(path), OLD_BYTES);
    QCOMPARE(entries(disk.path()), before);
}

// The streaming writer replaces nothing unless commit() succeeds: a cancel,
// a writer dropped before its commit, a write cut short by the file size
// limit (as a full disk cuts it) and a second commit after a failure all
// leave the old file byte for byte and nothing beside it, and the reason is
// the system's.
void tst_AtomicFileWriter::streamingLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("existing");
    for (const bool existing : {true, false}) {
        for (const char *end : {"cancel", "dropped", "size-limit", "size-limit-through-device"})
            QTest::addRow("%s, %s", end, existing ? "existing" : "new") << QString::fromLatin1(end) << existing;
    }
}

void tst_AtomicFileWriter::streamingLeavesTheOldFile()
{
    QFETCH(QString, end);
    QFETCH(bool, existing);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("results.quorin"));
    if (existing)
        QVERIFY(writeBytes(name, OLD_BYTES));
    const QStringList before = entries(folder.path());
    const QByteArray big(64 * 1024, 'x');

    QString error;
    {
        AtomicFileWriter writer(name);
        QVERIFY(writer.open());
        // The new file lies in a folder of its own beside the target.
        QCOMPARE(entries(folder.path()).size(), before.size() + 1);
        QVERIFY(writer.write(NEW_BYTES));
        if (end == QLatin1String("cancel")) {
            writer.cancel();
            QVERIFY(!writer.commit());
        } else if (end.startsWith(QLatin1String("size-limit"))) {
            bool wrote = true;
            {
                TestSupport::FileSizeLimit limit(NEW_BYTES.size() + 100);
                QVERIFY(limit.isValid());
                wrote = end.endsWith(QLatin1String("device")) ? writer.device()->write(big) == big.size()
                                                              : writer.write(big);
            }
            QVERIFY(!wrote || !writer.commit());
            QVERIFY(!writer.commit());
            error = writer.errorString();
        }
    }
    QCOMPARE(entries(folder.path()), before);
    if (existing)
        QCOMPARE(readAll(name), OLD_BYTES);
    if (end.startsWith(QLatin1String("size-limit")))
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) || error.contains(QLatin1String("bytes")),
                 qPrintable(error));
}

// A link that appears at the name right after the writer checked the chain
// (another user's, planted in the instant between) is never followed: the
// saved file replaces the link itself, and the file the link points at keeps
// every byte. The save reports success only with the name holding the bytes.
void tst_AtomicFileWriter::linkPlantedAfterCheck_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("otherUser");

    for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside}) {
        for (const bool existing : {false, true}) {
            for (const bool otherUser : {false, true}) {
                QTest::addRow("%s, %s, %s", writePathName(path), existing ? "over-existing-file" : "new-name",
                              otherUser ? "another-users-link-in-sticky-folder" : "link-in-own-folder")
                    << int(path) << existing << otherUser;
            }
        }
    }
}

void tst_AtomicFileWriter::linkPlantedAfterCheck()
{
    QFETCH(int, path);
    QFETCH(bool, existing);
    QFETCH(bool, otherUser);
    const TestSupport::PlantedLink link(QStringLiteral("victim.txt"), OLD_BYTES,
                                        otherUser ? TestSupport::PlantedLink::OtherUser
                                                  : TestSupport::PlantedLink::User);
    if (!link.isValid())
        QSKIP("only root can plant a link that another user owns");
    const QString name = link.saveFolder() + QStringLiteral("/report.pdf");
    if (existing)
        QVERIFY(writeBytes(name, OLD_BYTES));

    QString error;
    const bool ok = writeThrough(WritePath(path), name, NEW_BYTES, &error);

    QCOMPARE(link.planted(), 1);
    QCOMPARE(link.targetBytes(), OLD_BYTES);
    QCOMPARE(entries(link.targetFolder()), QStringList{QStringLiteral("victim.txt")});
    QCOMPARE(entries(link.saveFolder()), QStringList{QStringLiteral("report.pdf")});
    // The link is replaced by the saved file itself.
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(error.isEmpty());
    QVERIFY(!QFileInfo(name).isSymLink());
    QCOMPARE(readAll(name), NEW_BYTES);
}

// Another user races links to a file of ours against saves to a new name in
// a folder every user may write that has the sticky bit: planting one and
// taking it away again as fast as it can, while the same name is saved again
// and again. Whenever the link stands at the check the save is refused;
// whenever it appears later it is replaced. No attempt ever writes the file
// the link points at, and every save that reports success leaves its own
// bytes at the name.
void tst_AtomicFileWriter::racedLinkNeverFollowed_data()
{
    addWritePathRows();
}

void tst_AtomicFileWriter::racedLinkNeverFollowed()
{
    QFETCH(int, path);
    if (::geteuid() != 0)
        QSKIP("a second user plants the links, and only root can start a process as another user");
    // Enough for a writer that followed a link at the name to be caught in
    // practice (such a writer went through it about once in 50 saves), and
    // a few seconds' work.
    constexpr int ATTEMPTS = 2000;

    QTemporaryDir top;
    QVERIFY(top.isValid());
    // The other user must reach the shared folder through the top one.
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
    QVERIFY(QDir(top.path()).mkdir(QStringLiteral("shared")) && QDir(top.path()).mkdir(QStringLiteral("mine")));
    const QString shared = top.filePath(QStringLiteral("shared"));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString victim = top.filePath(QStringLiteral("mine/victim.txt"));
    QVERIFY(writeBytes(victim, OLD_BYTES));
    const QString name = shared + QStringLiteral("/report.pdf");

    RacedSaves saves;
    {
        OtherUsersProcess planter;
        plantLinks(planter, name, victim);
        QVERIFY(planter.isValid());
        // The name is freed after each save for the next round of the race.
        saves = saveWhileRaced(WritePath(path), name, ATTEMPTS, true, [&](int attempt) {
            return readAll(victim) != OLD_BYTES ? QStringLiteral("attempt %1 wrote through the link").arg(attempt)
                                                : QString();
        });
        QVERIFY2(planter.stop(), "the other user's process stopped planting links");
    }
    QVERIFY2(saves.wrong.isEmpty(), qPrintable(saves.wrong));
    QCOMPARE(saves.saved + saves.refused, ATTEMPTS);
    QCOMPARE(readAll(victim), OLD_BYTES);
    // Nothing of the writer's is left: at most the other user's last link.
    const QStringList left = entries(shared);
    QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("report.pdf")}, qPrintable(left.join(' ')));
    qInfo("%d saved, %d refused", saves.saved, saves.refused);
}

// Another user who may write the target's folder swaps the writer's private
// folder, the instant it is made, for what the writer must not take as its
// own: a link to a folder of the user's (with a file and a subfolder), a
// private folder of the user's that is not empty, an empty folder of the
// user's that others may write, an empty private folder of the other
// user's own, a folder of theirs with exactly the owner and mode of the
// save's folder (which is theirs too, and others may write), or a file
// system mounted there that shows an empty folder of the user's. So on an
// ordinary disk, and on a FUSE disk that shows owners and modes as they are
// (plain bindfs), where the writer judges by what the disk shows, not by
// its type. Nothing in that folder is created, written or removed (a
// mounted folder's modification time stays), the folder moved aside is left
// where it was put, empty, and the save is either refused with a reason or
// done with its bytes; a look-alike, a mount, and every swap on the FUSE
// disk is refused as a swap, with nothing at the target's name.
enum class SwappedIn { Link, UsersPrivateFolder, UsersOpenFolder, OtherUsersFolder, LikeTheSaveFolder, FuseMount };

void tst_AtomicFileWriter::privateFolderSwapped_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("throughFuse");
    QTest::addColumn<int>("swappedIn");
    QTest::addColumn<bool>("refused");
    struct Kind
    {
        SwappedIn kind;
        const char *name;
        bool refused;
        bool onFuse;
    };
    const Kind kinds[] = {
        {SwappedIn::Link, "link-to-a-folder-of-the-users", false, false},
        {SwappedIn::UsersPrivateFolder, "private-folder-of-the-users-with-files", false, false},
        {SwappedIn::UsersOpenFolder, "empty-folder-of-the-users-others-may-write", true, true},
        {SwappedIn::OtherUsersFolder, "empty-private-folder-of-another-user", false, true},
        {SwappedIn::LikeTheSaveFolder, "another-users-folder-like-the-save-folder", true, true},
        {SwappedIn::FuseMount, "file-system-mounted-at-the-name", true, false},
    };
    for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside}) {
        for (const Kind &kind : kinds) {
            QTest::addRow("%s, %s", writePathName(path), kind.name)
                << int(path) << false << int(kind.kind) << kind.refused;
        }
        for (const Kind &kind : kinds) {
            if (kind.onFuse)
                QTest::addRow("%s, owners-shown-through-fuse, %s", writePathName(path), kind.name)
                    << int(path) << true << int(kind.kind) << true;
        }
    }
}

void tst_AtomicFileWriter::privateFolderSwapped()
{
    QFETCH(int, path);
    QFETCH(bool, throughFuse);
    QFETCH(int, swappedIn);
    QFETCH(bool, refused);
    const SwappedIn kind = SwappedIn(swappedIn);
    const bool othersFolder = kind == SwappedIn::OtherUsersFolder || kind == SwappedIn::LikeTheSaveFolder;
    if ((othersFolder || kind == SwappedIn::FuseMount) && ::geteuid() != 0)
        QSKIP("only root can make a folder that another user owns, or mount at any folder");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
    // Through FUSE, everything lies on the disk shown, so that the swap's
    // renames stay on one file system; it is made on the disk beneath.
    const QString disk = throughFuse ? top.filePath(QStringLiteral("disk")) : top.path();
    QVERIFY(QDir().mkpath(disk + QStringLiteral("/save")));
    const QByteArray encodedSave = QFile::encodeName(disk + QStringLiteral("/save"));
    const QString replacementOnDisk = disk + QStringLiteral("/replacement");
    const QByteArray encodedReplacement = QFile::encodeName(replacementOnDisk);
    switch (kind) {
    case SwappedIn::Link:
        QVERIFY(makeUsersFolder(replacementOnDisk));
        break;
    case SwappedIn::UsersPrivateFolder:
        QVERIFY(makeUsersFolder(replacementOnDisk));
        QVERIFY(::chmod(encodedReplacement.constData(), 0700) == 0);
        break;
    case SwappedIn::UsersOpenFolder:
        QVERIFY(QDir().mkdir(replacementOnDisk));
        QVERIFY(::chmod(encodedReplacement.constData(), 0777) == 0);
        break;
    case SwappedIn::OtherUsersFolder:
        QVERIFY(QDir().mkdir(replacementOnDisk));
        QVERIFY(::chown(encodedReplacement.constData(), NOBODY, NOBODY) == 0);
        QVERIFY(::chmod(encodedReplacement.constData(), 0700) == 0);
        break;
    case SwappedIn::LikeTheSaveFolder:
        QVERIFY(QDir().mkdir(replacementOnDisk));
        for (const QByteArray &folder : {encodedSave, encodedReplacement}) {
            QVERIFY(::chown(folder.constData(), NOBODY, NOBODY) == 0);
            QVERIFY(::chmod(folder.constData(), 0777) == 0);
        }
        break;
    case SwappedIn::FuseMount: {
        // An empty folder of the user's, as the writer makes its own; its
        // modification time says whether anything was ever made in it.
        QVERIFY(QDir().mkdir(replacementOnDisk));
        QVERIFY(::chmod(encodedReplacement.constData(), 0700) == 0);
        const struct timespec longAgo[2] = {{978307200, 0}, {978307200, 0}};
        QVERIFY(::utimensat(AT_FDCWD, encodedReplacement.constData(), longAgo, 0) == 0);
        break;
    }
    }
    // Through FUSE the save's folder is one another user may write.
    if (throughFuse && kind != SwappedIn::LikeTheSaveFolder)
        QVERIFY(::chmod(encodedSave.constData(), 0777) == 0);

    std::unique_ptr<TestSupport::FuseMount> view;
    QString base = disk;
    if (throughFuse) {
        base = top.filePath(QStringLiteral("mounted"));
        QVERIFY(QDir().mkdir(base));
        view = std::make_unique<TestSupport::FuseMount>(disk, base, QStringList());
        if (!view->isValid())
            QSKIP(qPrintable(view->whyNot()));
    }
    const QString save = base + QStringLiteral("/save");
    const QString replacement = base + QStringLiteral("/replacement");
    const QString aside = base + QStringLiteral("/aside");
    struct stat saveFolder {};
    QVERIFY(::stat(QFile::encodeName(save).constData(), &saveFolder) == 0);
    if (kind == SwappedIn::LikeTheSaveFolder) {
        struct stat looksAlike {};
        QVERIFY(::stat(QFile::encodeName(replacement).constData(), &looksAlike) == 0);
        QCOMPARE(looksAlike.st_uid, saveFolder.st_uid);
        QCOMPARE(looksAlike.st_gid, saveFolder.st_gid);
        QCOMPARE(looksAlike.st_mode, saveFolder.st_mode);
    }
    const auto before = treeOf(QFile::encodeName(replacement));
    const qint64 modified = modifiedAt(replacement);

    std::unique_ptr<TestSupport::FuseMount> mountAtName;
    const QString name = save + QStringLiteral("/report.pdf");
    const SwappedSave saved = saveWithPrivateFolderSwapped(WritePath(path), name, [&](const QString &folder) {
        if (kind != SwappedIn::FuseMount)
            return moveAsideFor(folder, aside, replacement, kind == SwappedIn::Link);
        mountAtName = std::make_unique<TestSupport::FuseMount>(replacement, folder, QStringList());
        return mountAtName->isValid();
    });
    const bool ok = saved.ok;
    const QString &error = saved.error;
    const QString &made = saved.made;

    QCOMPARE(saved.swaps, 1);
    if (kind == SwappedIn::FuseMount && !saved.swapped)
        QSKIP(qPrintable(mountAtName->whyNot()));
    QVERIFY(saved.swapped);
    QCOMPARE(folderOf(made), QDir(save).canonicalPath());
    // The swapped-in folder, wherever it stands now, keeps every name and byte.
    switch (kind) {
    case SwappedIn::FuseMount:
        QVERIFY(mountAtName->unmount());
        QCOMPARE(entries(replacement), QStringList());
        QCOMPARE(modifiedAt(replacement), modified);
        break;
    case SwappedIn::LikeTheSaveFolder: {
        // Their folder, at the private folder's name, is as they made it.
        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(made).constData(), &after) == 0);
        QCOMPARE(after.st_uid, saveFolder.st_uid);
        QCOMPARE(after.st_mode, saveFolder.st_mode);
        QCOMPARE(entries(made), QStringList());
        QCOMPARE(modifiedAt(made), modified);
        break;
    }
    default:
        QCOMPARE(treeOf(QFile::encodeName(kind == SwappedIn::Link ? replacement : made)), before);
        if (othersFolder)
            QCOMPARE(modifiedAt(made), modified);
        break;
    }
    if (ok)
        QCOMPARE(readAll(name), NEW_BYTES);
    else
        QVERIFY(!error.isEmpty());
    if (refused) {
        QVERIFY(!ok);
        QVERIFY2(error.contains(QStringLiteral("was replaced by another")) && error.contains(made),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(name));
    }
    if (kind != SwappedIn::FuseMount) {
        QVERIFY(QFileInfo(aside).isDir());
        QCOMPARE(entries(aside), QStringList());
    }
    // Beside the target: what the other user left, and the saved file.
    QStringList expected{QFileInfo(made).fileName()};
    if (ok)
        expected << QStringLiteral("report.pdf");
    expected.sort();
    QCOMPARE(entries(save), expected);
}

// The same swap raced for real: another user's process watches a shared
// folder without the sticky bit and swaps each private folder as it appears
// for a link to a folder of ours, over a few hundred saves. No save ever
// changes that folder, every save reported done leaves its bytes at the
// name, and every folder moved aside is left empty.
void tst_AtomicFileWriter::racedPrivateFolderSwap_data()
{
    addWritePathRows();
}

void tst_AtomicFileWriter::racedPrivateFolderSwap()
{
    QFETCH(int, path);
    if (::geteuid() != 0)
        QSKIP("a second user swaps the folders, and only root can start a process as another user");
    constexpr int ATTEMPTS = 300;

    QTemporaryDir top;
    QVERIFY(top.isValid());
    // The other user must reach the shared folder through the top one.
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
    const QString shared = top.filePath(QStringLiteral("shared"));
    const QString mine = top.filePath(QStringLiteral("mine"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
    QVERIFY(makeUsersFolder(mine));
    const QByteArray encodedMine = QFile::encodeName(mine);
    const auto before = treeOf(encodedMine);
    const QString name = shared + QStringLiteral("/report.pdf");

    RacedSaves saves;
    {
        OtherUsersProcess swapper;
        QVERIFY(swapFolders(swapper, shared, ".report.pdf.", mine));
        saves = saveWhileRaced(WritePath(path), name, ATTEMPTS, false, [&](int attempt) {
            return treeOf(encodedMine) != before ? QStringLiteral("attempt %1 changed the user's folder").arg(attempt)
                                                 : QString();
        });
        QVERIFY2(swapper.stop(), "the other user's process stopped swapping folders");
    }
    QVERIFY2(saves.wrong.isEmpty(), qPrintable(saves.wrong));
    QCOMPARE(treeOf(encodedMine), before);
    // Moved aside: left there, empty. At a private folder's name: only the
    // other user's link.
    int movedAside = 0;
    for (const QByteArray &entry : rawEntries(QFile::encodeName(shared))) {
        const QByteArray entryPath = QFile::encodeName(shared) + '/' + entry;
        struct stat info {};
        QVERIFY(::lstat(entryPath.constData(), &info) == 0);
        if (entry == "report.pdf")
            continue;
        if (entry.startsWith(".aside.")) {
            ++movedAside;
            QVERIFY2(S_ISDIR(info.st_mode) && rawEntries(entryPath).isEmpty(), entry.constData());
            continue;
        }
        QVERIFY2(entry.startsWith(".report.pdf.") && S_ISLNK(info.st_mode), entry.constData());
    }
    qInfo("%d saved, %d refused, %d private folders moved aside", saves.saved, saves.refused, movedAside);
}

// A folder above the target, renamed and swapped for a link to another
// folder of the user's between the check and the rename: the save lands in
// the folder the check found, under its new name, or is refused; nothing is
// left behind, and the other folder keeps every name and byte.
void tst_AtomicFileWriter::folderAboveSwapped_data()
{
    addWritePathRows();
}

void tst_AtomicFileWriter::folderAboveSwapped()
{
    QFETCH(int, path);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString save = top.filePath(QStringLiteral("save"));
    const QString held = top.filePath(QStringLiteral("held"));
    const QString other = top.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkdir(save));
    QVERIFY(makeUsersFolder(other));
    const auto before = treeOf(QFile::encodeName(other));

    int swaps = 0;
    bool swapped = false;
    const auto reset = qScopeGuard([] { AtomicFileWriter::setAfterCheck({}); });
    AtomicFileWriter::setAfterCheck([&](const QString &) {
        if (swaps++ > 0)
            return;
        swapped = ::rename(QFile::encodeName(save).constData(), QFile::encodeName(held).constData()) == 0
                  && ::symlink(QFile::encodeName(other).constData(), QFile::encodeName(save).constData()) == 0;
    });
    QString error;
    const bool ok = writeThrough(WritePath(path), save + QStringLiteral("/report.pdf"), NEW_BYTES, &error);

    QCOMPARE(swaps, 1);
    QVERIFY(swapped);
    QCOMPARE(treeOf(QFile::encodeName(other)), before);
    if (ok) {
        QCOMPARE(entries(held), QStringList{QStringLiteral("report.pdf")});
        QCOMPARE(readAll(held + QStringLiteral("/report.pdf")), NEW_BYTES);
    } else {
        QVERIFY(!error.isEmpty());
        QCOMPARE(entries(held), QStringList());
    }
}

// A link of the user's to a file whose name is not text (Latin-1, from an
// old archive) is followed to exactly that file, as the system follows it:
// the file is replaced and no other file appears.
void tst_AtomicFileWriter::linkToNonTextName_data()
{
    addWritePathRows();
}

void tst_AtomicFileWriter::linkToNonTextName()
{
    QFETCH(int, path);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path());
    const QByteArray latin1Name("caf\xe9.csv");
    QVERIFY(writeRaw(base + '/' + latin1Name, OLD_BYTES));
    QVERIFY(::symlink(latin1Name.constData(), (base + "/cafe.csv").constData()) == 0);

    QString error;
    const bool ok = writeThrough(WritePath(path), folder.filePath(QStringLiteral("cafe.csv")), NEW_BYTES, &error);
    QVERIFY2(ok, qPrintable(error));
    QList<QByteArray> expected{latin1Name, QByteArray("cafe.csv")};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rawEntries(base), expected);
    QCOMPARE(readRaw(base + '/' + latin1Name), NEW_BYTES);
    QCOMPARE(rawLinkText(base + "/cafe.csv"), latin1Name);
}

// A disk that keeps no owners or modes shows every folder with the mount's
// own (0777 on a USB disk formatted on Windows), every file as the user the
// share was mounted for, files 0600 but every folder 0777 (exFAT mounted
// fmask=0177,dmask=0), or refuses to change a mode at all. Every writer
// saves there as a new file and over a file: the bytes are at the name (on
// the disk itself too), and nothing else is in the folder. What the disk
// shows decides, not its type, so a disk of any type (WSL's 9p, VirtualBox's
// shared folders, NFS that squashes ids) saves as these do. The disk beneath
// never holds a name but the save's own, not even for an instant: no file
// is removed while it is open, which FUSE would keep as ".fuse_hiddenN".
void tst_AtomicFileWriter::fileSystemsWithoutOwners_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("existing");
    const QList<QPair<const char *, QStringList>> mounts{
        {"folders-shown-0777", {"-p", "a+rwX", "--chmod-ignore"}},
        {"files-shown-as-another-users", {"-u", "nobody"}},
        {"chmod-fails", {"-p", "a+rwX", "--chmod-deny"}},
        {"files-shown-0600-folders-0777", {"-p", "0600,da+rwx"}},
    };
    for (const auto &mount : mounts) {
        for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside}) {
            for (const bool existing : {false, true}) {
                QTest::addRow("%s, %s, %s", mount.first, writePathName(path), existing ? "over-a-file" : "new-file")
                    << mount.second << int(path) << existing;
            }
        }
    }
}

void tst_AtomicFileWriter::fileSystemsWithoutOwners()
{
    QFETCH(QStringList, options);
    QFETCH(int, path);
    QFETCH(bool, existing);
    if (options.contains(QStringLiteral("-u")) && ::geteuid() != 0)
        QSKIP("a folder shown as another user's is written only by root");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString disk = top.filePath(QStringLiteral("disk"));
    const QString mounted = top.filePath(QStringLiteral("mounted"));
    QVERIFY(QDir().mkdir(disk) && QDir().mkdir(mounted));
    if (existing) {
        QVERIFY(writeBytes(disk + QStringLiteral("/report.pdf"), OLD_BYTES));
        QVERIFY(::chmod(QFile::encodeName(disk + QStringLiteral("/report.pdf")).constData(), 0640) == 0);
    }
    TestSupport::FuseMount mount(disk, mounted, options);
    if (!mount.isValid())
        QSKIP(qPrintable(mount.whyNot()));
    const QString name = mounted + QStringLiteral("/report.pdf");
    NamesMade beneath(disk);
    QVERIFY(beneath.isValid());

    QString error;
    const bool ok = writeThrough(WritePath(path), name, NEW_BYTES, &error);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(readAll(name), NEW_BYTES);
    QCOMPARE(entries(mounted), QStringList{QStringLiteral("report.pdf")});
    for (const QString &made : beneath.names()) {
        QVERIFY2(made == QLatin1String("report.pdf") || made.startsWith(QLatin1String(".report.pdf.")),
                 qPrintable(made));
    }
    QVERIFY(mount.unmount());
    QCOMPARE(readAll(disk + QStringLiteral("/report.pdf")), NEW_BYTES);
    QCOMPARE(entries(disk), QStringList{QStringLiteral("report.pdf")});
}

// On a disk that keeps modes but refuses to change them (sshfs to an SFTP
// server without SETSTAT; bindfs --chmod-deny), a file saved over never
// ends with a permission bit the old one lacked, by any writer: the new
// file is made with at most the old bits and the owner's read and write,
// and is taken only when it shows no more. Over a read-only file, which
// root may save over, the new file would show the owner's write bit: that
// save is refused and the old file keeps every byte and its mode, on the
// disk beneath too.
void tst_AtomicFileWriter::refusedModeCopyNeverWidens_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");
    for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside}) {
        QTest::addRow("%s, 0600", writePathName(path)) << int(path) << 0600 << true;
        QTest::addRow("%s, 0640", writePathName(path)) << int(path) << 0640 << true;
        QTest::addRow("%s, read-only-0444", writePathName(path)) << int(path) << 0444 << false;
    }
}

void tst_AtomicFileWriter::refusedModeCopyNeverWidens()
{
    QFETCH(int, path);
    QFETCH(int, mode);
    QFETCH(bool, saved);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString disk = top.filePath(QStringLiteral("disk"));
    const QString mounted = top.filePath(QStringLiteral("mounted"));
    QVERIFY(QDir().mkdir(disk) && QDir().mkdir(mounted));
    const QByteArray onDisk = QFile::encodeName(disk + QStringLiteral("/report.pdf"));
    QVERIFY(writeRaw(onDisk, OLD_BYTES));
    QVERIFY(::chmod(onDisk.constData(), mode_t(mode)) == 0);
    TestSupport::FuseMount mount(disk, mounted, {QStringLiteral("--chmod-deny")});
    if (!mount.isValid())
        QSKIP(qPrintable(mount.whyNot()));
    const QString name = mounted + QStringLiteral("/report.pdf");

    QString error;
    const bool ok = writeThrough(WritePath(path), name, NEW_BYTES, &error);
    QCOMPARE(ok, saved);
    QCOMPARE(error.isEmpty(), saved);
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(name).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(readAll(name), saved ? NEW_BYTES : OLD_BYTES);
    QCOMPARE(entries(mounted), QStringList{QStringLiteral("report.pdf")});
    QVERIFY(mount.unmount());
    QVERIFY(::stat(onDisk.constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(readRaw(onDisk), saved ? NEW_BYTES : OLD_BYTES);
}

// Disks where other users may act in the writer's private folder: one that
// shows every folder 0777 (a FAT stick mounted umask=000, a share with
// dir_mode=0777), and one that shows the folder as the user's alone but lets
// another user act there as its owner (bindfs --mirror; sshfs mounted
// allow_other without default_permissions), which nothing the writer can see
// tells from an ordinary disk. There another user (nobody) swaps the new file
// in that folder, between open() and commit(), or in the path writer's
// callback before it opens its path: for a link to a file of the user's
// outside the disk, or for a hard link to another file on the disk. Neither
// file is ever written and the link is never put at the name: the save is
// refused as a swap, an old file keeps every byte, and nothing is left.
void tst_AtomicFileWriter::newFileSwappedByAnotherUser_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("existing");
    const QList<QPair<const char *, QStringList>> mounts{
        {"folders-shown-0777", {"-p", "a+rwX", "--chmod-ignore"}},
        {"mirrored-for-another-user", {"-M", "nobody"}},
    };
    for (const auto &mount : mounts) {
        for (const bool hardLink : {false, true}) {
            for (const WritePath path : {WritePath::Streaming, WritePath::Beside}) {
                for (const bool existing : {false, true}) {
                    QTest::addRow("%s, %s, %s, %s", mount.first,
                                  hardLink ? "hard-link-to-a-file-on-the-disk" : "link-to-a-users-file-elsewhere",
                                  writePathName(path), existing ? "over-a-file" : "new-file")
                        << mount.second << hardLink << int(path) << existing;
                }
            }
        }
    }
}

void tst_AtomicFileWriter::newFileSwappedByAnotherUser()
{
    QFETCH(QStringList, options);
    QFETCH(bool, hardLink);
    QFETCH(int, path);
    QFETCH(bool, existing);
    const bool mirrored = options.contains(QStringLiteral("-M"));
    if (mirrored && ::geteuid() != 0)
        QSKIP("another user acts on the disk, and only root can switch to another user");
    const QByteArray usersBytes("a file of the user's\n");
    const QByteArray diskBytes("another file on the disk\n");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // The other user must reach the disk through the top folder.
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
    const QString disk = top.filePath(QStringLiteral("disk"));
    const QString mounted = top.filePath(QStringLiteral("mounted"));
    const QString victim = top.filePath(QStringLiteral("victim.txt"));
    QVERIFY(QDir().mkdir(disk) && QDir().mkdir(mounted));
    QVERIFY(::chmod(QFile::encodeName(disk).constData(), mirrored ? 0700 : 0777) == 0);
    QVERIFY(writeBytes(victim, usersBytes));
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    QVERIFY(writeBytes(disk + QStringLiteral("/other.txt"), diskBytes));
    if (existing)
        QVERIFY(writeBytes(disk + QStringLiteral("/report.pdf"), OLD_BYTES));
    TestSupport::FuseMount mount(disk, mounted, options);
    if (!mount.isValid())
        QSKIP(qPrintable(mount.whyNot()));
    const QString name = mounted + QStringLiteral("/report.pdf");
    const QByteArray linkedTo = QFile::encodeName(hardLink ? mounted + QStringLiteral("/other.txt") : victim);

    bool swapped = false;
    const auto swap = [&] {
        const QString folder = privateFolderBeside(name);
        const QByteArray file = QFile::encodeName(folder + QStringLiteral("/report.pdf"));
        OrdinaryUser other;
        swapped = !other.failed() && !folder.isEmpty() && ::unlink(file.constData()) == 0
                  && (hardLink ? ::link(linkedTo.constData(), file.constData())
                               : ::symlink(linkedTo.constData(), file.constData()))
                         == 0;
    };
    QString error;
    bool ok = false;
    if (WritePath(path) == WritePath::Streaming) {
        AtomicFileWriter writer(name);
        QVERIFY2(writer.open(), qPrintable(writer.errorString()));
        swap();
        ok = writer.write(NEW_BYTES) && writer.commit();
        error = writer.errorString();
    } else {
        ok = AtomicFileWriter::writeBeside(
            name,
            [&](const QString &temporary, QString *reason) {
                swap();
                if (writeBytes(temporary, NEW_BYTES))
                    return true;
                *reason = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            },
            &error);
    }

    QVERIFY(swapped);
    QCOMPARE(readAll(victim), usersBytes);
    QCOMPARE(readAll(disk + QStringLiteral("/other.txt")), diskBytes);
    QVERIFY(!ok);
    QVERIFY2(error.contains(QStringLiteral("replaced by another")), qPrintable(error));
    QStringList left{QStringLiteral("other.txt")};
    if (existing) {
        QVERIFY(!QFileInfo(name).isSymLink());
        QCOMPARE(readAll(name), OLD_BYTES);
        left << QStringLiteral("report.pdf");
    }
    QCOMPARE(entries(mounted), left);
}

// A user whose umask takes the owner's search bit (0177: new files u=rw)
// saves with every writer, as a new file and over a file, and nothing is
// left: the folder the writer makes is given the owner's full access. Run
// as an ordinary user, for root enters any folder.
void tst_AtomicFileWriter::umaskWithoutOwnersSearch_data()
{
    addNewAndExistingRows({WritePath::WholeFile, WritePath::Streaming, WritePath::Beside});
}

void tst_AtomicFileWriter::umaskWithoutOwnersSearch()
{
    QFETCH(int, path);
    QFETCH(bool, existing);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString name = folder.filePath(QStringLiteral("report.pdf"));

    OrdinaryUser user;
    if (user.failed())
        QSKIP("root cannot give up its privileges here, and permissions stop nothing for root");
    if (existing) {
        QVERIFY(writeBytes(name, OLD_BYTES));
        QVERIFY(::chmod(QFile::encodeName(name).constData(), 0640) == 0);
    }
    const mode_t saved = ::umask(0177);
    QString error;
    const bool ok = writeThrough(WritePath(path), name, NEW_BYTES, &error);
    ::umask(saved);

    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(readAll(name), NEW_BYTES);
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("report.pdf")});
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(name).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), existing ? 0640 : 0600);
}

// A process that runs out of descriptors right after the private folder is
// made (none, one, two or three left) gets the system's reason, never a
// swap claimed, and nothing is left beside the target; a save that still
// has enough is done with its bytes.
void tst_AtomicFileWriter::descriptorsRunOut_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("spare");
    for (const WritePath path : {WritePath::WholeFile, WritePath::Streaming, WritePath::Beside}) {
        for (const int spare : {0, 1, 2, 3})
            QTest::addRow("%s, %d-spare", writePathName(path), spare) << int(path) << spare;
    }
}

void tst_AtomicFileWriter::descriptorsRunOut()
{
    QFETCH(int, path);
    QFETCH(int, spare);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("report.pdf"));

    std::optional<DescriptorsUsedUp> used;
    const SwappedSave saved = saveWithPrivateFolderSwapped(WritePath(path), name, [&](const QString &) {
        used.emplace(spare);
        return used->isValid();
    });
    used.reset();
    const bool ok = saved.ok;
    const QString &error = saved.error;

    QCOMPARE(saved.swaps, 1);
    QVERIFY(saved.swapped);
    const QString outOfDescriptors = QString::fromLocal8Bit(std::strerror(EMFILE));
    if (ok) {
        QVERIFY(spare > 0);
        QCOMPARE(readAll(name), NEW_BYTES);
        QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("report.pdf")});
    } else {
        QVERIFY2(error.contains(outOfDescriptors) && !error.contains(QStringLiteral("replaced")), qPrintable(error));
        QCOMPARE(entries(folder.path()), QStringList());
    }
}

// The private folder moved aside after the writer took it (between open()
// and commit(), or while the path writer writes), and an empty folder or a
// link to a folder of the user's put at its name: the save still goes
// through the folder held, so it is done with its bytes at the name, the
// user's folder keeps every name and byte, the empty folder stays (the
// clean-up removes a folder only while its name still is the one made),
// and the folder moved aside is left there, empty.
void tst_AtomicFileWriter::privateFolderMovedAfterTaken_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("link");
    for (const WritePath path : {WritePath::Streaming, WritePath::Beside}) {
        QTest::addRow("%s, empty-folder-at-the-name", writePathName(path)) << int(path) << false;
        QTest::addRow("%s, link-to-a-folder-of-the-users-at-the-name", writePathName(path)) << int(path) << true;
    }
}

void tst_AtomicFileWriter::privateFolderMovedAfterTaken()
{
    QFETCH(int, path);
    QFETCH(bool, link);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString save = top.filePath(QStringLiteral("save"));
    const QString mine = top.filePath(QStringLiteral("mine"));
    const QString aside = top.filePath(QStringLiteral("aside"));
    QVERIFY(QDir().mkdir(save));
    QVERIFY(makeUsersFolder(mine));
    const auto before = treeOf(QFile::encodeName(mine));
    const QString name = save + QStringLiteral("/report.pdf");

    QString moved;
    bool swapped = false;
    const auto moveAside = [&] {
        moved = privateFolderBeside(name);
        const QByteArray encoded = QFile::encodeName(moved);
        swapped = !moved.isEmpty() && ::rename(encoded.constData(), QFile::encodeName(aside).constData()) == 0
                  && (link ? ::symlink(QFile::encodeName(mine).constData(), encoded.constData())
                           : ::mkdir(encoded.constData(), 0700))
                         == 0;
    };
    QString error;
    bool ok = false;
    if (WritePath(path) == WritePath::Streaming) {
        AtomicFileWriter writer(name);
        QVERIFY(writer.open());
        moveAside();
        ok = writer.write(NEW_BYTES) && writer.commit();
        error = writer.errorString();
    } else {
        ok = AtomicFileWriter::writeBeside(
            name,
            [&](const QString &temporary, QString *) {
                moveAside();
                return writeBytes(temporary, NEW_BYTES);
            },
            &error);
    }

    QVERIFY(swapped);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(readAll(name), NEW_BYTES);
    QCOMPARE(treeOf(QFile::encodeName(mine)), before);
    if (link) {
        QCOMPARE(linkText(moved), mine);
    } else {
        QVERIFY(QFileInfo(moved).isDir() && !QFileInfo(moved).isSymLink());
        QCOMPARE(entries(moved), QStringList());
    }
    QVERIFY(QFileInfo(aside).isDir());
    QCOMPARE(entries(aside), QStringList());
    QStringList expected{QFileInfo(moved).fileName(), QStringLiteral("report.pdf")};
    expected.sort();
    QCOMPARE(entries(save), expected);
}

QTEST_GUILESS_MAIN(tst_AtomicFileWriter)
#include "tst_atomicfilewriter.moc"
