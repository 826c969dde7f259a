#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

// Reading a file named from outside, as the program and the libraries both
// do it. A name may stand for anything: a device that never ends
// (/dev/zero), a named pipe nobody writes, a folder, a socket. Only a regular
// file is read: a name that already is something else is not opened (opening
// a device may act on it); the name is opened without waiting, so a pipe
// without a writer does not hold the open; the opened file itself is
// checked, in case the name was replaced in between; and no more than the
// caller's bound is read, counted by the bytes that arrive, since the size
// the system reports is 0 for a device. The callers word the outcome.
namespace RegularFile {

enum class Status {
    Read,
    Missing,
    NotOpened,
    NotRegular,
    TooLarge,
    ReadFailed
};

struct Outcome
{
    Status status = Status::NotOpened;
    // The whole file when it was read.
    QByteArray bytes;
    // Bytes taken from the file, those of a refused one included.
    qint64 bytesRead = 0;
    // The system's error of NotOpened and ReadFailed.
    int error = 0;
    // What the name is, for NotRegular.
    mode_t mode = 0;
    // The size the system reports, for TooLarge by size; -1 when it was the
    // bytes that arrived that passed the bound.
    qint64 reportedSize = -1;
};

// Opens name read-only when it is a regular file, blocking again once
// checked, and returns the descriptor with *info filled; -1 with *failure
// set otherwise.
int open(const QByteArray &name, struct stat *info, Outcome *failure);

// The whole of name when it is a regular file of at most limit bytes; one
// byte more refuses it.
Outcome read(const QByteArray &name, qint64 limit);

} // namespace RegularFile
