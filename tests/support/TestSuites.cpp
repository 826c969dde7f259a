#include "TestSuites.h"

#include <QTest>

#include <algorithm>
#include <cstdio>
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
    // QUORIN_TEST_SUITE=tst_Name runs that class alone: CTest runs each class
    // so, and so does work on one topic.
    const QByteArray only = qgetenv("QUORIN_TEST_SUITE");
    // A name that matches no class would otherwise run nothing and pass, as
    // a renamed class would under its old CTest entry.
    if (!only.isEmpty()
        && std::none_of(suites().cbegin(), suites().cend(), [&only](const auto &suite) { return only == suite.first; })) {
        std::fprintf(stderr, "QUORIN_TEST_SUITE=%s: no test class of that name in this program\n", only.constData());
        return 1;
    }
    for (const auto &[name, factory] : suites()) {
        if (!only.isEmpty() && only != name)
            continue;
        const std::unique_ptr<QObject> suite = factory();
        status |= QTest::qExec(suite.get(), argc, argv);
    }
    return status;
}

} // namespace TestSupport
