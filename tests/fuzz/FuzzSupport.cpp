#include "FuzzSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

// Outside any namespace, as the resource macro requires.
static void initResources()
{
    Q_INIT_RESOURCE(displayrules);
}

namespace Fuzz {

namespace {
// Never destroyed under libFuzzer, which ends the process itself; the
// replay destroys both before main returns, while argc still lives.
QCoreApplication *s_application = nullptr;
std::unique_ptr<TestSupport::TestEnvironment> s_environment;
} // namespace

bool setUp(int *argc, char **argv, const Options &options)
{
    if (options.widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        s_application = new QApplication(*argc, argv);
    } else {
        s_application = new QCoreApplication(*argc, argv);
    }
    initResources();
    // The managers' debug lines and the readers' notes on refused files
    // would drown everything else.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    s_environment = std::make_unique<TestSupport::TestEnvironment>(options.configPath);
    if (!s_environment->isValid()) {
        std::fprintf(stderr, "fuzz harness: %s\n", qPrintable(s_environment->error()));
        return false;
    }
    return true;
}

TestSupport::TestEnvironment &environment()
{
    return *s_environment;
}

void tearDown()
{
    s_environment.reset();
    delete s_application;
    s_application = nullptr;
}

int replayMain(int argc, char **argv, const QString &corpus, const FuzzReplay::Feed &feed,
               const FuzzReplay::Seeds &seeds, const Options &options)
{
    if (!setUp(&argc, argv, options)) {
        tearDown();
        return 2;
    }
    const int result = FuzzReplay::run(QCoreApplication::arguments().mid(1), corpus, feed, seeds);
    tearDown();
    return result;
}

} // namespace Fuzz
