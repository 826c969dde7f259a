#include "AlgLog.h"

namespace {

// Per thread: the scan pipeline logs from many threads, and a shared counter
// would put every one of them on one cache line.
thread_local quint64 t_formatted = 0;

} // namespace

void AlgLog::noteFormatted()
{
    ++t_formatted;
}

quint64 AlgLog::formattedTexts()
{
    return t_formatted;
}

QString AlgLog::num(double value)
{
    noteFormatted();
    return QString::number(value, 'g', 6);
}

QString AlgLog::num(int value)
{
    noteFormatted();
    return QString::number(value);
}

QString AlgLog::num(qint64 value)
{
    noteFormatted();
    return QString::number(value);
}
