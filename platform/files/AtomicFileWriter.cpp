#include "AtomicFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

AtomicFileWriter::AfterCheck s_afterCheck;
AtomicFileWriter::AfterCheck s_afterPrivateFolder;

// Links followed from a target before it counts as a loop.
constexpr int MAX_LINKS = 128;
// How deep the clean-up goes into folders a path writer made.
constexpr int MAX_CLEANUP_DEPTH = 32;
// The target's name in the private folder's name tells which save left it
// behind (after a crash); longer names are cut.
constexpr int FOLDER_NAME_CHARS = 64;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A path as the user reads it; bytes that are no text show as U+FFFD.
QString shown(const QByteArray &path)
{
    return QDir::toNativeSeparators(QFile::decodeName(path.isEmpty() ? QByteArray("/") : path));
}

QString namedReason(const QByteArray &path, int error)
{
    return QStringLiteral("%1: %2").arg(shown(path), systemReason(error));
}

// A descriptor that closes itself.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool othersMayWrite(const struct stat &info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Where the target's links end: the folder holding the name, held open from
// the moment it was found, and the name in it; the folder's path is for
// messages only.
struct Resolved
{
    Descriptor folder;
    QByteArray folderPath;
    QByteArray name;
};

QList<QByteArray> namesOf(const QByteArray &path)
{
    QList<QByteArray> names = path.split('/');
    names.removeAll(QByteArray());
    return names;
}

// Follows the links on target the way opening it does, one name at a time
// and on the bytes the system holds (a link's text is never turned into
// text and back), walking from folder to folder by descriptor, so the folder
// it ends in is the one every later step works in, whatever another user
// renames meanwhile. The last name need not exist yet. A link in a folder
// that every user may write and that has the sticky bit (/tmp) is followed
// only when it belongs to the user or to the folder's owner: the rule the
// system applies when it opens a file (protected symlinks), so a link
// another user planted there never redirects the write. The writers
// replace the name this returns by a rename the system's rule never sees,
// so this is the one place that rule is kept.
bool resolveLinks(const QString &target, Resolved *out, QString *reason)
{
    const QByteArray given = QFile::encodeName(target);
    QByteArray folderPath; // empty: the root folder
    Descriptor folder;
    if (given.startsWith('/')) {
        folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    } else {
        folder.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        folderPath = QFile::encodeName(QDir::currentPath());
        if (folderPath == "/")
            folderPath.clear();
    }
    if (!folder.isValid()) {
        *reason = namedReason(folderPath, errno);
        return false;
    }
    QList<QByteArray> pending = namesOf(given);
    QByteArray finalName;
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name == ".")
            continue;
        if (name == "..") {
            Descriptor up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up.isValid()) {
                *reason = namedReason(folderPath, errno);
                return false;
            }
            folder = std::move(up);
            folderPath.truncate(qMax(0, folderPath.lastIndexOf('/')));
            continue;
        }
        const QByteArray candidate = folderPath + '/' + name;
        const bool last = pending.isEmpty();
        struct stat link {};
        if (::fstatat(folder.get(), name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the last name may be missing: the file to be made.
            if (!last || errno != ENOENT) {
                *reason = namedReason(candidate, errno);
                return false;
            }
            finalName = name;
            break;
        }
        if (S_ISLNK(link.st_mode)) {
            if (++links > MAX_LINKS) {
                *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), systemReason(ELOOP));
                return false;
            }
            struct stat holder {};
            if (::fstat(folder.get(), &holder) != 0) {
                *reason = namedReason(folderPath, errno);
                return false;
            }
            const bool sharedSticky = (holder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
            if (sharedSticky && link.st_uid != ::geteuid() && link.st_uid != holder.st_uid) {
                *reason = namedReason(candidate, EACCES);
                return false;
            }
            QByteArray text(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = ::readlinkat(folder.get(), name.constData(), text.data(), size_t(text.size()));
            if (length <= 0 || length >= text.size()) {
                *reason = namedReason(candidate, length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG);
                return false;
            }
            text.truncate(qsizetype(length));
            if (text.startsWith('/')) {
                Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!root.isValid()) {
                    *reason = namedReason(QByteArray(), errno);
                    return false;
                }
                folder = std::move(root);
                folderPath.clear();
            }
            pending = namesOf(text) + pending;
            continue;
        }
        if (last) {
            finalName = name;
            break;
        }
        if (!S_ISDIR(link.st_mode)) {
            *reason = namedReason(candidate, ENOTDIR);
            return false;
        }
        // A folder swapped for a link since it was looked at is refused.
        Descriptor inner(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.isValid()) {
            *reason = namedReason(candidate, errno);
            return false;
        }
        folder = std::move(inner);
        folderPath = candidate;
    }
    if (finalName.isEmpty()) {
        // The path ends in a folder ("/", "x/..").
        *reason = QStringLiteral("%1 is a folder.").arg(shown(folderPath));
        return false;
    }
    out->folder = std::move(folder);
    out->folderPath = folderPath;
    out->name = finalName;
    return true;
}

bool carriedByText(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// The new file's name in the private folder, from which that folder's name
// is made too: one that a QString carries, so that messages and the names a
// crash leaves behind read as what they are. The target's own name where it
// is text, else "new" with the target's suffix.
QByteArray temporaryName(const QByteArray &target)
{
    if (carriedByText(target))
        return target;
    const qsizetype dot = target.lastIndexOf('.');
    const QByteArray suffix = dot > 0 ? target.mid(dot) : QByteArray();
    return carriedByText(suffix) ? QByteArray("new") + suffix : QByteArray("new");
}

// ".NAME.XXXXXX": the target's name, cut at a whole character, and a unique
// ending.
QByteArray privateFolderName(const QByteArray &target)
{
    QString name = QFile::decodeName(temporaryName(target)).left(FOLDER_NAME_CHARS);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray folder = '.' + QFile::encodeName(name) + '.';
    for (int i = 0; i < 6; ++i)
        folder += letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)];
    return folder;
}

// After a failed write: when the file system has no room left for the user,
// that is why, whatever the writer made of it (a zip library's generic error,
// a printer that says nothing).
bool fileSystemFull(int folder)
{
    struct statvfs info {};
    // A disk that reports no size at all (fusefat, tmpfs without a size)
    // says nothing about its room.
    if (::fstatvfs(folder, &info) != 0 || info.f_blocks == 0)
        return false;
    // Root may write into the blocks kept back from other users.
    return (::geteuid() == 0 ? info.f_bfree : info.f_bavail) == 0;
}

// The names in a folder, read through its descriptor (open for reading);
// false, with errno set, when they could not be read. Reading a folder's
// names needs no search permission on it, so a folder made under a umask
// such as 0177 is read before it is given the owner's full access.
bool namesIn(int folder, QList<QByteArray> *names)
{
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return false;
    DIR *list = ::fdopendir(listed);
    if (!list) {
        const int error = errno;
        ::close(listed);
        errno = error;
        return false;
    }
    // The copy shares the descriptor's position: read from the start.
    ::rewinddir(list);
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(list);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->append(QByteArray(entry->d_name));
    }
    ::closedir(list);
    errno = error;
    return error == 0;
}

// Removes everything in a folder, found through its descriptor: links are
// removed, never followed, and subfolders are entered only as folders.
void removeContents(int folder, int depth)
{
    // Every name first: removing while reading may skip some.
    QList<QByteArray> names;
    if (!namesIn(folder, &names))
        return;
    for (const QByteArray &name : std::as_const(names)) {
        struct stat info {};
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folder, name.constData(), 0);
            continue;
        }
        if (depth >= MAX_CLEANUP_DEPTH)
            continue;
        Descriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.isValid())
            continue;
        removeContents(inner.get(), depth + 1);
        ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
    }
}

} // namespace

// How every write by name replaces its target. The chain of links is
// resolved once, by the rule above, ending in a folder held by descriptor;
// a folder only the user may enter is made in it and held the same way, and
// from then on nothing is found by a name that another user could swap: the
// new file is made, written, synced and given its mode through descriptors,
// and renameat(2) puts it in the target's place. rename replaces whatever
// stands at the name then, a link included, and never follows one, so a
// link another user plants there after the check is either refused by the
// system (the sticky bit) or replaced by the saved file itself; the file it
// points at is never touched. The clean-up removes only what was made.
struct AtomicFileWriter::Replacement
{
    // The folder the target's links end in and the name replaced in it.
    Descriptor folder;
    QByteArray folderPath;
    QByteArray name;
    // The private folder inside it, its name there, and the new file in it.
    Descriptor privateFolder;
    QByteArray privateName;
    QByteArray fileName;
    Descriptor file;
    // The permission bits of the file replaced as they were at the check
    // (a new file keeps those it was made with); -1 for none.
    int mode = -1;
    // The held folder's device; the owner the disk shows on a file the
    // writer makes there, and whether it shows the mode that file was made
    // with (probeDisk).
    dev_t device = 0;
    uid_t shownOwner = 0;
    bool keepsModes = true;

    Replacement() = default;
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;
    ~Replacement() { discard(); }

    QString finalPath() const { return shown(folderPath + '/' + name); }

    // Resolves and checks the target and makes the private folder with the
    // new, empty file in it (file, open for writing). False with *reason
    // set when any step fails.
    bool prepare(const QString &target, QString *reason)
    {
        if (target.isEmpty()) {
            *reason = QStringLiteral("No file name was given.");
            return false;
        }
        Resolved resolved;
        if (!resolveLinks(target, &resolved, reason))
            return false;
        folder = std::move(resolved.folder);
        folderPath = resolved.folderPath;
        name = resolved.name;
        struct stat held {};
        if (::fstat(folder.get(), &held) != 0) {
            *reason = namedReason(folderPath, errno);
            return false;
        }
        device = held.st_dev;
        if (s_afterCheck)
            s_afterCheck(QFile::decodeName(folderPath + '/' + name));
        // What stands at the name is looked at itself, never through a link.
        struct stat existing {};
        if (::fstatat(folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(existing.st_mode)) {
                *reason = QStringLiteral("%1 is a folder.").arg(finalPath());
                return false;
            }
            // Renaming over a file needs only the folder's permission: what
            // the user may not write is refused, as opening it would be.
            if (::faccessat(folder.get(), name.constData(), W_OK, AT_SYMLINK_NOFOLLOW) != 0) {
                *reason = QStringLiteral("The existing file %1 is not writable.").arg(finalPath());
                return false;
            }
            // The permission bits only: a set-user-ID bit is no file's to hand on.
            if (S_ISREG(existing.st_mode))
                mode = int(existing.st_mode & 0777);
        }
        if (!probeDisk(reason) || !makePrivateFolder(reason))
            return false;
        fileName = temporaryName(name);
        // O_EXCL: nothing already there is ever opened. A new file gets the
        // permissions any new file of the user would have; a replacement at
        // most the old file's and the owner's read and write, so that a disk
        // that refuses the mode copy in finish() still shows none it lacked.
        const mode_t made = mode >= 0 ? mode_t(mode) | S_IRUSR | S_IWUSR : 0666;
        file.reset(::openat(privateFolder.get(), fileName.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made));
        if (!file.isValid()) {
            *reason = systemReason(errno);
            discard();
            return false;
        }
        return true;
    }

    // Makes something at a new hidden name in the held folder
    // (".NAME.XXXXXX"): make gets the name and says whether it made
    // something there; other endings are tried while a name is taken. The
    // name made, or empty with *error set.
    template <typename Make>
    QByteArray makeAtNewName(const Make &make, int *error) const
    {
        *error = EEXIST;
        for (int attempt = 0; attempt < 100 && *error == EEXIST; ++attempt) {
            const QByteArray candidate = privateFolderName(name);
            if (make(candidate)) {
                *error = 0;
                return candidate;
            }
            *error = errno;
        }
        return QByteArray();
    }

    // A new folder of the writer's in the held folder, made 0700.
    QByteArray makeFolder(int *error) const
    {
        return makeAtNewName(
            [this](const QByteArray &at) { return ::mkdirat(folder.get(), at.constData(), 0700) == 0; }, error);
    }

    // What the disk shows for a file the writer makes: a file of its own
    // (O_EXCL, 0600) in the held folder, closed and removed at once while
    // its name is still that file. Its owner is the one the private folder
    // must show, and where it shows no bit beyond those it was made with,
    // the disk keeps modes. This is judged from what the disk shows, whatever its type: an
    // ordinary disk, NFS with mapped ids or a FUSE disk that keeps owners
    // shows the user and the mode; a FAT stick, a share, WSL's or
    // VirtualBox's folders or NFS that squashes ids show one owner or one
    // mode for all. It is made outside the folder judged, which may be
    // another user's and must be left as they made it.
    bool probeDisk(QString *reason)
    {
        Descriptor made;
        int error = 0;
        const QByteArray probe = makeAtNewName(
            [&](const QByteArray &at) {
                made.reset(::openat(folder.get(), at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    S_IRUSR | S_IWUSR));
                return made.isValid();
            },
            &error);
        if (probe.isEmpty()) {
            *reason = systemReason(error);
            return false;
        }
        struct stat shown {};
        const bool seen = ::fstat(made.get(), &shown) == 0;
        error = errno;
        // Closed before it is removed: a FUSE disk keeps a file removed
        // while open under another name until it is closed, and a share may
        // refuse to remove an open file at all.
        made.reset();
        if (seen) {
            removeIfStill(probe, shown, 0);
        } else {
            // Not known by its inode: removed while it looks as made, an
            // empty file.
            struct stat named {};
            if (::fstatat(folder.get(), probe.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(named.st_mode) && named.st_size == 0)
                ::unlinkat(folder.get(), probe.constData(), 0);
            *reason = systemReason(error);
            return false;
        }
        shownOwner = shown.st_uid;
        keepsModes = (shown.st_mode & 07777 & ~mode_t(S_IRUSR | S_IWUSR)) == 0;
        return true;
    }

    // Whether the disk keeps the modes of folders: what it shows for a
    // folder of the writer's own, made 0700 beside the private folder and
    // removed at once. A disk may keep the modes of files and still show
    // every folder open to all (exFAT or NTFS mounted fmask=0177,dmask=0);
    // there a folder's mode proves nothing. Asked only of a private folder
    // that shows write permission for others, so an ordinary save pays
    // nothing for it. *error is the system's reason when the folder could
    // not be made or looked at (the answer is false then).
    bool keepsFolderModes(int *error) const
    {
        const QByteArray probe = makeFolder(error);
        if (probe.isEmpty())
            return false;
        struct stat shown {};
        const bool seen = ::fstatat(folder.get(), probe.constData(), &shown, AT_SYMLINK_NOFOLLOW) == 0;
        *error = seen ? 0 : errno;
        if (seen)
            removeIfStill(probe, shown, AT_REMOVEDIR);
        else
            // AT_REMOVEDIR takes only an empty folder, never what is in one.
            ::unlinkat(folder.get(), probe.constData(), AT_REMOVEDIR);
        return seen && S_ISDIR(shown.st_mode) && !othersMayWrite(shown);
    }

    // A folder beside the file replaced, on its file system, that only the
    // user may enter (made 0700), held open. What is opened under the name
    // just made is taken only when it can be that folder as made: an empty
    // folder shown as the user's (ownedAsMade), one others may write only
    // where the disk shows every folder so. Anything else (another user
    // swapped it in the instant between) refuses the save and is never
    // touched. A refusal says so only when something else stands at the
    // name: where the writer's own limits keep it from opening or reading
    // its folder (no descriptor left), the system's reason is given and the
    // folder is removed.
    bool makePrivateFolder(QString *reason)
    {
        int error = 0;
        const QByteArray made = makeFolder(&error);
        if (made.isEmpty()) {
            *reason = systemReason(error);
            return false;
        }
        if (s_afterPrivateFolder)
            s_afterPrivateFolder(QFile::decodeName(folderPath + '/' + made));
        const QString swapped = QStringLiteral("The folder made for the new file, %1, was replaced by another while "
                                               "saving; nothing was written.")
                                    .arg(shown(folderPath + '/' + made));
        Descriptor opened(::openat(folder.get(), made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!opened.isValid()) {
            error = errno;
            struct stat named {};
            int unknown = 0;
            if (::fstatat(folder.get(), made.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !ownedAsMade(named)
                || (othersMayWrite(named) && keepsModes && keepsFolderModes(&unknown))) {
                *reason = swapped;
                return false;
            }
            // AT_REMOVEDIR takes only an empty folder, never what is in one.
            ::unlinkat(folder.get(), made.constData(), AT_REMOVEDIR);
            *reason = systemReason(error);
            return false;
        }
        struct stat info {};
        if (::fstat(opened.get(), &info) != 0) {
            *reason = systemReason(errno);
            return false;
        }
        if (!ownedAsMade(info)) {
            *reason = swapped;
            return false;
        }
        QList<QByteArray> names;
        if (!namesIn(opened.get(), &names)) {
            error = errno;
            removeEmpty(opened.get(), made);
            *reason = systemReason(error);
            return false;
        }
        if (!names.isEmpty()) {
            *reason = swapped;
            return false;
        }
        // A folder others may write is not one this writer made, unless the
        // disk shows every folder so.
        if (othersMayWrite(info) && keepsModes) {
            int unknown = 0;
            if (keepsFolderModes(&unknown)) {
                *reason = swapped;
                return false;
            }
            if (unknown != 0) {
                removeEmpty(opened.get(), made);
                *reason = systemReason(unknown);
                return false;
            }
        }
        // A umask that takes the owner's search or write bit (0177) would
        // keep the user out of the folder just made.
        if ((info.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(opened.get(), S_IRWXU) != 0 && keepsModes) {
            error = errno;
            removeEmpty(opened.get(), made);
            *reason = systemReason(error);
            return false;
        }
        privateFolder = std::move(opened);
        privateName = made;
        return true;
    }

    // Whether a folder can be the private folder as made, mode aside: a
    // folder on the held folder's device (so no file system mounted at its
    // name), shown with the owner the disk shows on the writer's own files.
    // Nothing is compared with the held folder, which another user may own:
    // a folder of theirs made to look like it is not the user's. Where the
    // disk keeps modes, one that others may write is refused as well
    // (makePrivateFolder); where it does not, or shows one owner for all,
    // any empty folder passes, and other users may reach it, so nothing
    // depends on what is in it (finish(), temporaryPath()).
    bool ownedAsMade(const struct stat &info) const
    {
        return S_ISDIR(info.st_mode) && info.st_dev == device && info.st_uid == shownOwner;
    }

    // Removes at from the held folder while that name still is the node
    // made (the same device and inode), never what another user put there.
    void removeIfStill(const QByteArray &at, const struct stat &made, int flags) const
    {
        struct stat named {};
        if (::fstatat(folder.get(), at.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameNode(named, made))
            ::unlinkat(folder.get(), at.constData(), flags);
    }

    // Removes the folder at made while that name still is the folder held;
    // AT_REMOVEDIR takes neither a link nor a folder with anything in it.
    void removeEmpty(int held, const QByteArray &made) const
    {
        struct stat heldInfo {};
        if (::fstat(held, &heldInfo) == 0)
            removeIfStill(made, heldInfo, AT_REMOVEDIR);
    }

    // The new file itself by a path, for writers that open a file by path:
    // /proc/self/fd/N of the file held, never a name in the private folder.
    // On some disks other users may act in that folder however it shows
    // (a mirrored FUSE view, sshfs shared with allow_other), and could put a
    // link at the name before the writer opens it. The path keeps no
    // suffix: the writer sets its format itself. Empty with *reason set
    // where the system offers no such path.
    QString temporaryPath(QString *reason) const
    {
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(file.get());
        struct stat heldInfo {};
        struct stat reached {};
        if (::fstat(file.get(), &heldInfo) != 0 || ::stat(link.constData(), &reached) != 0
            || !sameNode(heldInfo, reached)) {
            *reason = QStringLiteral("The new file cannot be reached by a path (/proc is not mounted).");
            return QString();
        }
        return QFile::decodeName(link);
    }

    // Gives the new file (open as fd) the permissions of the one it
    // replaces, puts its bytes on the disk and then the file in the
    // target's place; the private folder goes either way. A disk that
    // refuses to change modes (an SFTP server without SETSTAT, a FAT stick)
    // keeps the mode the file shows only when it shows no bit the old file
    // lacked. What is renamed must be the file written, and what stands at
    // the target's name afterwards too: where others may reach the private
    // folder, they may have swapped it for a link or taken it away.
    bool finish(int fd, QString *reason)
    {
        const int modeRefused = mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0 ? errno : 0;
        struct stat written {};
        if (::fsync(fd) != 0 || ::fstat(fd, &written) != 0) {
            *reason = systemReason(errno);
            discard();
            return false;
        }
        if (modeRefused != 0 && (written.st_mode & 07777 & ~mode_t(mode)) != 0) {
            *reason = systemReason(modeRefused);
            discard();
            return false;
        }
        bool gone = false;
        if (!holds(privateFolder.get(), fileName, written, &gone)) {
            const QString what = gone ? QStringLiteral("removed") : QStringLiteral("replaced by another");
            *reason = QStringLiteral("The new file for %1 was %2 while saving; the file was left as it was.")
                          .arg(finalPath(), what);
            discard();
            return false;
        }
        // renameat(2) replaces the target in one step; QFile::rename would refuse.
        if (::renameat(privateFolder.get(), fileName.constData(), folder.get(), name.constData()) != 0) {
            *reason = systemReason(errno);
            discard();
            return false;
        }
        if (!holds(folder.get(), name, written)) {
            *reason = QStringLiteral("%1 was replaced by another while saving; it does not hold what was saved.")
                          .arg(finalPath());
            discard();
            return false;
        }
        discard();
        return true;
    }

    // Whether name in the folder held as at is the file written, itself
    // (never a link to it); *gone tells that nothing stands there.
    static bool holds(int at, const QByteArray &name, const struct stat &written, bool *gone = nullptr)
    {
        struct stat named {};
        if (::fstatat(at, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (gone)
                *gone = errno == ENOENT;
            return false;
        }
        return sameNode(named, written);
    }

    // Removes what the save made, through the private folder's descriptor,
    // then the folder itself while its name still is that folder. A folder
    // another user moved is left where they put it, emptied.
    void discard()
    {
        file.reset();
        if (privateFolder.isValid()) {
            removeContents(privateFolder.get(), 0);
            removeEmpty(privateFolder.get(), privateName);
        }
        privateFolder.reset();
        privateName.clear();
        folder.reset();
    }
};

// What device() hands out: a write either goes whole into the new file or
// fails the writer. The file's own device would take part of a write when
// the disk fills and report only the shorter count, which a streaming
// writer need not check.
class AtomicFileWriter::Device : public QIODevice
{
public:
    explicit Device(AtomicFileWriter *writer)
        : m_writer(writer)
    {
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        return m_writer->write(QByteArray::fromRawData(data, qsizetype(length))) ? length : -1;
    }

private:
    AtomicFileWriter *m_writer;
};

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_path(path)
    , m_replacement(new Replacement)
    , m_device(new Device(this))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::open()
{
    cancel();
    m_failed = false;
    m_committed = false;
    m_error.clear();
    m_replacement = std::make_unique<Replacement>();
    QString reason;
    if (!m_replacement->prepare(m_path, &reason))
        return fail(reason);
    // Unbuffered: every failed write (full disk, size limit, quota) is seen
    // where it happens, never in a final flush. The descriptor stays the
    // replacement's, which syncs and renames the file through it.
    if (!m_file.open(m_replacement->file.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
        return fail(m_file.errorString());
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

QIODevice *AtomicFileWriter::device()
{
    return m_device.get();
}

bool AtomicFileWriter::write(const QByteArray &bytes)
{
    if (m_failed)
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open for writing."));
    // A short write is tried again for the rest: the second attempt fails
    // with the system's reason (disk full, size limit) the user is shown.
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = m_file.write(data, left);
        if (written <= 0) {
            return fail(m_file.error() != QFileDevice::NoError
                            ? m_file.errorString()
                            : QStringLiteral("Only %1 of %2 bytes could be written.")
                                  .arg(bytes.size() - left)
                                  .arg(bytes.size()));
        }
        data += written;
        left -= written;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_committed)
        return true;
    if (m_failed)
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open for writing."));
    // The size on disk must be every byte written: what the system took.
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    const qint64 expected = m_file.pos();
    const qint64 onDisk = m_file.size();
    if (onDisk != expected)
        return fail(QStringLiteral("The file holds %1 of %2 bytes written.").arg(onDisk).arg(expected));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    QString reason;
    if (!m_replacement->finish(m_replacement->file.get(), &reason))
        return fail(reason);
    m_device->close();
    m_committed = true;
    return true;
}

void AtomicFileWriter::cancel()
{
    m_device->close();
    discard();
}

void AtomicFileWriter::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_committed)
        m_replacement->discard();
}

QString AtomicFileWriter::path() const
{
    return m_path;
}

QString AtomicFileWriter::errorString() const
{
    return m_error;
}

bool AtomicFileWriter::fail(const QString &reason)
{
    m_failed = true;
    m_error = reason;
    qWarning().noquote() << QStringLiteral("Could not write %1: %2").arg(m_path, reason);
    // The device stays open: this may run inside one of its writes. Its
    // further writes fail as this writer has.
    discard();
    return false;
}

bool AtomicFileWriter::writeFile(const QString &path, const QByteArray &content, QString *error)
{
    AtomicFileWriter writer(path);
    const bool ok = writer.open() && writer.write(content) && writer.commit();
    if (error)
        *error = ok ? QString() : writer.errorString();
    return ok;
}

bool AtomicFileWriter::writeBeside(const QString &target, const PathWriter &write, QString *error)
{
    const auto failed = [&](const QString &reason) {
        qWarning().noquote() << QStringLiteral("Could not write %1: %2").arg(target, reason);
        if (error)
            *error = reason;
        return false;
    };
    Replacement replacement;
    QString reason;
    if (!replacement.prepare(target, &reason))
        return failed(reason);
    // The writer opens the file held, which stays open, by a path to it.
    const QString temporaryPath = replacement.temporaryPath(&reason);
    // Whatever the writer left in the folder goes with it.
    const auto discard = [&](const QString &why) {
        replacement.discard();
        return failed(why);
    };
    if (temporaryPath.isEmpty())
        return discard(reason);

    QString writerReason;
    const bool wrote = write(temporaryPath, &writerReason);
    // What was written is looked at through the file held: no name is
    // opened again.
    struct stat written {};
    const bool seen = ::fstat(replacement.file.get(), &written) == 0;
    const int seenError = errno;
    const bool filled = wrote && seen && written.st_size > 0;
    if (!filled && fileSystemFull(replacement.privateFolder.get()))
        return discard(systemReason(ENOSPC));
    if (!wrote)
        return discard(!writerReason.isEmpty() ? writerReason : QStringLiteral("The file could not be written."));
    if (!seen)
        return discard(systemReason(seenError));
    if (written.st_size <= 0)
        return discard(QStringLiteral("Nothing was written."));
    if (!replacement.finish(replacement.file.get(), &reason))
        return failed(reason);
    if (error)
        error->clear();
    return true;
}

void AtomicFileWriter::setAfterCheck(const AfterCheck &afterCheck)
{
    s_afterCheck = afterCheck;
}

void AtomicFileWriter::setAfterPrivateFolder(const AfterCheck &afterPrivateFolder)
{
    s_afterPrivateFolder = afterPrivateFolder;
}
