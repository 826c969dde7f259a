#pragma once

// Lets one test program of an area hold several test classes, each in its
// own source file: a class registers itself with QUORIN_TEST_SUITE and the
// program's main() runs every registered class in registration order.

#include <QObject>

#include <functional>
#include <memory>

namespace TestSupport {

using SuiteFactory = std::function<std::unique_ptr<QObject>()>;

// Returns a dummy value so that registration can run from a static initialiser.
int registerSuite(const char *name, SuiteFactory factory);

// Runs every registered suite (only the one the environment variable
// QUORIN_TEST_SUITE names, when set) with the program's arguments; the result is
// non-zero when any suite failed or no suite has the name QUORIN_TEST_SUITE gives.
int runSuites(int argc, char **argv);

} // namespace TestSupport

#define QUORIN_TEST_SUITE(Class)                                                                    \
    namespace {                                                                                    \
    const int Class##Registered = TestSupport::registerSuite(                                      \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });                               \
    }
