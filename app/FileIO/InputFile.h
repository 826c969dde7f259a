#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;

// The one way the program reads a file named from outside: a file chosen,
// dropped, given on the command line or kept in the recent list, a settings
// or rules file. A name may stand for anything: a device that never ends
// (/dev/zero), a named pipe nobody writes, a folder, a socket. Only a regular
// file is read. The name is opened without waiting, so a pipe without a
// writer does not hold the open; the opened file itself is checked; and no
// more than the caller's bound is read, counted by the bytes that arrived,
// since the size the system reports is 0 for a device and need not hold for
// a file that changes meanwhile. Paths that begin with ":" name the
// program's own resources. Safe on any thread.
namespace InputFile {

// The bound of the settings, rules and configuration files the program
// reads: they hold kilobytes.
constexpr qint64 MAX_SETTINGS_FILE_SIZE = qint64(16) * 1024 * 1024;

enum Status {
    Read,
    // Nothing at the path.
    Missing,
    // The system would not open it (permissions, a dangling link).
    NotOpened,
    // A folder, a device, a named pipe, a socket.
    NotRegular,
    // More bytes than the bound.
    TooLarge,
    // The system failed part way through.
    ReadFailed
};

struct Result
{
    Status status = NotOpened;
    // The whole file when it was read; empty otherwise.
    QByteArray bytes;
    // Bytes taken from the file, those of a refused one included.
    qint64 bytesRead = 0;
    // Why it was not read, for the user; empty when it was.
    QString reason;

    bool isRead() const { return status == Read; }
    // A file its caller already holds open, taken as it is.
    static Result alreadyOpen()
    {
        Result result;
        result.status = Read;
        return result;
    }
    // Refused for what the file is or holds rather than for being absent or
    // locked away: the refusals a reader passes on to the user.
    bool refused() const { return status == NotRegular || status == TooLarge || status == ReadFailed; }
};

// Reads the file at path if it holds at most limit bytes; one byte more
// refuses it.
Result read(const QString &path, qint64 limit);

// Opens file (by its fileName()) read-only for a reader that streams it
// itself, under the same checks as read() apart from the bound: the status
// is Read when the file is open, and no bytes are read. The file is opened
// on the checked descriptor, and Qt then forgets its name: take fileName()
// first.
Result open(QFile &file);

} // namespace InputFile
