#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// The one way a file is written by name (the program's results files,
// templates, reports and plots; the libraries' configuration signatures; the
// build's compressed templates): the bytes go to a new file in a folder
// beside the target that only the user may enter, unbuffered so that every
// failed write (full disk, size limit, quota) is seen where it happens, and
// the new file replaces the target by rename(2) only when all of it reached
// the disk. On any failure or cancel the old file keeps every byte and
// nothing is left behind. An existing file keeps its permission bits; where
// the disk refuses to change them, the new file is taken only when it shows
// no bit the old one lacked.
//
// A chain of symbolic links to the target is followed, on the bytes the
// system holds, to the file it ends at, which is replaced (the links stay),
// except that a link in a folder every user may write that has the sticky
// bit (/tmp) is followed only when it belongs to the user or to the
// folder's owner, as the system follows it when a file is opened; another
// user's link there refuses the write ("Permission denied") and the file it
// points at keeps every byte. The chain is resolved once, and the folder it
// ends in and the private folder are held open from then on: every later
// step goes through them, never by a name another user could swap. A link
// that appears at the name afterwards is replaced by the new file itself
// (or the system refuses the rename), never followed; a private folder
// swapped for another (a link, a folder that is not empty, another user's,
// one others may write, a file system mounted at its name) refuses the
// write; the clean-up removes only what the write made, and never anything
// by name outside the private folder. What a folder's owner and mode prove
// is judged by what the disk shows for a file the writer makes, whatever
// its type: the private folder must show that file's owner, and where the
// disk keeps the modes of files and of folders (a folder the writer makes
// shows no write bit for others), no write bit for others. Nothing depends
// on what is in the private folder, on any disk: some show one owner or one
// mode for every file or folder (a FAT stick, a share, WSL's or VirtualBox's
// folders, NFS that squashes ids), and some let other users act there
// whatever they show (a mirrored FUSE view, sshfs shared with allow_other).
// So the file renamed must be the file written, and the target's name must
// hold it afterwards, or the save fails.
//
// Streaming writers write through device() and finish with commit(); a
// writer that already holds the whole file calls writeFile().
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    // Discards whatever was written unless commit() succeeded.
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Follows the target's links (above) and opens a new file in a private
    // folder beside the file they end at.
    bool open();
    // The open new file, for writers that stream into a QIODevice. Each
    // write through it is all of its bytes or a failure that commit()
    // reports, as write(); a short write never passes as a whole one.
    QIODevice *device();
    // Writes all of bytes or fails (and remembers why).
    bool write(const QByteArray &bytes);
    // Replaces the target when every write succeeded and the new file holds
    // exactly what was written; otherwise discards it.
    bool commit();
    void cancel();

    // The target as given, before its links were followed.
    QString path() const;
    // Why the last step failed: the system's reason, empty after success.
    QString errorString() const;

    // The whole file in one call; *error gets the reason on failure.
    static bool writeFile(const QString &path, const QByteArray &content, QString *error = nullptr);

    // For writers that write by path (the PDF printer, the workbook library,
    // the page exports): write gets a path to a new, empty file inside a
    // private folder beside target (mode 0700). The path is the held file's
    // own (/proc/self/fd/N), never a name in that folder, so whatever another
    // user puts there (a link, another file) is never written through. It
    // has no suffix: the writer sets its format itself and must not go by
    // the name. The writer fills the file, putting its own reason for a
    // failure in *reason. Only when it returns true and the file holds
    // something does the file replace target (its links followed as above);
    // otherwise an existing target keeps every byte. An existing target the
    // user may not write is refused before anything is written, as the
    // streaming writer refuses it. The private folder never stays behind.
    // *error gets the reason on failure: the system's own when the disk is
    // full, else the writer's.
    using PathWriter = std::function<bool(const QString &temporaryPath, QString *reason)>;
    static bool writeBeside(const QString &target, const PathWriter &write, QString *error = nullptr);

    // For tests: called with the file the target's links end at, right after
    // they were checked and before anything is made, so that a test can
    // change what stands at that name in between, as another user might.
    using AfterCheck = std::function<void(const QString &finalPath)>;
    static void setAfterCheck(const AfterCheck &afterCheck);
    // For tests: called with the private folder's path right after it was
    // made and before it is opened, so that a test can swap it for another.
    static void setAfterPrivateFolder(const AfterCheck &afterPrivateFolder);

private:
    struct Replacement;
    class Device;

    bool fail(const QString &reason);
    // Closes and removes the new file unless it was committed.
    void discard();

    QString m_path;
    std::unique_ptr<Replacement> m_replacement;
    QFile m_file;
    std::unique_ptr<Device> m_device;
    QString m_error;
    bool m_failed = false;
    bool m_committed = false;
};
