/*
 * Reads memory figures from Linux's /proc/self/status, resets the peak through
 * /proc/self/clear_refs, and reruns this test binary to collect numbers measured in a fresh
 * process.
 */
#include "PeakMemory.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace TestSupport {

namespace {

double statusMiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a key from matching a longer key that begins with it; the value is in
        // kB, so "VmHWM:   20480 kB" gives 20.0 MiB, and 0 comes back when the file can't be
        // opened or the key is absent.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0.0;
}

} // namespace

void resetPeakResident()
{
#if defined(__GLIBC__)
    // Only under glibc; elsewhere freed heap is not trimmed before the peak restarts.
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double peakResidentMiB()
{
    return statusMiB("VmHWM");
}

double residentMiB()
{
    return statusMiB("VmRSS");
}

QList<double> childMeasures(const QStringList &arguments, QString *error)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Timing out after ten minutes, a crash or a nonzero exit code all count as failure, and error
    // must then point at a string.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *error = QStringLiteral("the child failed: ") + QString::fromLocal8Bit(child.readAllStandardError());
        return {};
    }
    QList<double> numbers;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\n').constLast().split(' ');
    // Fields that are not numbers, such as the empty one two spaces in a row leave, become 0.
    for (const QByteArray &field : fields)
        numbers.append(field.toDouble());
    return numbers;
}

} // namespace TestSupport
