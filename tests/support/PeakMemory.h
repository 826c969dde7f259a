#pragma once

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

} // namespace TestSupport
