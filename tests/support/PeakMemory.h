#pragma once

#include <QList>
#include <QStringList>

class QString;

namespace TestSupport {

// The process's peak resident memory as Linux keeps it (VmHWM of
// /proc/self/status), for benchmarks and tests that bound what a piece of
// work holds at once.
//
// Starts a new peak at the memory resident now, after giving freed heap back
// to the system (memory an earlier run freed would otherwise still count).
void resetPeakResident();
// The peak since the last reset, in MiB; 0 where the system does not say.
double peakResidentMiB();
// The memory resident now, in MiB.
double residentMiB();

// Runs this program again with arguments, for a measure that must start from
// a fresh process, and returns the numbers of the last line it printed (a
// library may print before it); empty, with *error set, when the child
// failed.
QList<double> childMeasures(const QStringList &arguments, QString *error);

} // namespace TestSupport
