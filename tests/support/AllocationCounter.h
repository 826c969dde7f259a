#pragma once

namespace TestSupport {

// Counts heap allocations between the two calls. Linking the counter
// replaces the global operator new and, on glibc, malloc, calloc and realloc
// (Qt's containers take their memory from malloc), so only the tests that
// check for allocation-free code link it. In a sanitizer build it counts
// operator new only: the sanitizer owns malloc.
void startCountingAllocations();
// Stops counting and answers the allocations seen since the start.
long stopCountingAllocations();
// Whether malloc (and so Qt's containers) is counted, not only operator new.
bool countsMalloc();

} // namespace TestSupport
