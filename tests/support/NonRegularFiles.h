#pragma once

#include <QString>
#include <QtGlobal>

namespace TestSupport {

// Names that stand for something other than a regular file, as a user might
// hand the program one: a named pipe that no one ever writes, a link to a
// device, a bound socket.

// A named pipe at path. Nothing opens its other end.
bool makeNamedPipe(const QString &path);

// A symbolic link at path that points at target. Never give a writer under
// test a link to a device of the system: a save that follows it would
// replace the device itself for everyone on the machine.
bool makeLink(const QString &path, const QString &target);

// A device of the test's own at path that reads as /dev/zero does (the same
// device numbers), for a writer under test: replacing it replaces nothing of
// the system's. False where the process may not make devices.
bool makeZeroDevice(const QString &path);

// A Unix socket bound at path while the object lives.
class BoundSocket
{
public:
    explicit BoundSocket(const QString &path);
    ~BoundSocket();

    BoundSocket(const BoundSocket &) = delete;
    BoundSocket &operator=(const BoundSocket &) = delete;

    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// What the process has taken through read calls so far, all threads
// together, as the kernel counts it ("rchar" of /proc/self/io); -1 where the
// system does not tell.
qint64 bytesReadByProcess();

} // namespace TestSupport
