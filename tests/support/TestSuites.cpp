#include "TestSuites.h"

#include <QTest>

#include <utility>
#include <vector>

namespace TestSupport {

namespace {

std::vector<std::pair<const char *, SuiteFactory>> &suites()
{
    static std::vector<std::pair<const char *, SuiteFactory>> registered;
    return registered;
}

} // namespace

int registerSuite(const char *name, SuiteFactory factory)
{
    suites().emplace_back(name, std::move(factory));
    return static_cast<int>(suites().size());
}

int runSuites(int argc, char **argv)
{
    int status = 0;
    // QUORIN_SUITE=tst_Name runs that class alone, so that its test
    // functions can be named on the command line.
    const QByteArray only = qgetenv("QUORIN_SUITE");
    for (const auto &[name, factory] : suites()) {
        if (!only.isEmpty() && only != name)
            continue;
        const std::unique_ptr<QObject> suite = factory();
        status |= QTest::qExec(suite.get(), argc, argv);
    }
    return status;
}

} // namespace TestSupport
