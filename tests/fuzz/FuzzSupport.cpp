/*
 * Builds and ends the per-process state that the harnesses building tests rely on: one application
 * object, the compiled-in display rules resource, log filters and a shared test environment. setUp
 * must run before environment() or extremeValuesTest(). tearDown undoes setUp in reverse order,
 * environment first. replayMain strings the three together around FuzzReplay::run for the replay
 * build, while a libFuzzer build calls setUp itself from its initializer.
 */
#include "FuzzSupport.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <limits>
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
    // Built after the log filters are set, so its own debug, info and warning lines are already
    // silenced.
    s_environment = std::make_unique<TestSupport::TestEnvironment>(options.configPath);
    if (!s_environment->isValid()) {
        std::fprintf(stderr, "fuzz harness: %s\n", qPrintable(s_environment->error()));
        return false;
    }
    return true;
}

TestSupport::TestEnvironment &environment()
{
    // Dereferences without a check, so this is only valid between a successful setUp and tearDown.
    return *s_environment;
}

void tearDown()
{
    // Reverse of creation order: the environment goes before the application that was made ahead
    // of it.
    s_environment.reset();
    delete s_application;
    s_application = nullptr;
}

QSharedPointer<CTest> extremeValuesTest()
{
    const double largest = std::numeric_limits<double>::max();
    const double smallest = std::numeric_limits<double>::denorm_min();
    const QSharedPointer<CTest> test = environment().makeTest(false);
    const int analyte = test->analyteList()->add(QStringLiteral("IL-6"));
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    const QList<CWellLocation> wells{CWellLocation(0, 0), CWellLocation(1, 0), CWellLocation(2, 0),
                                     CWellLocation(3, 0)};
    plates->groupWells(plate, wells, CGroupData::StandardCurve,
                       CReplicateData(1, CReplicateData::Vertical, largest, CReplicateData::Descending, 2, false),
                       QStringLiteral("Std"));
    const QList<double> values{largest, 1e308, smallest, -largest};
    for (int i = 0; i < wells.size(); ++i) {
        plates->setResponse(plate, wells.at(i), values.at(i), analyte);
        // The values rotate by one more place for each role. For example, well 1 gets response
        // 1e308, expected concentration denorm_min, dilution factor -max and raw signal max, so
        // each of the four values lands once in every role.
        plates->setExpectedConcentration(plate, wells.at(i), values.at((i + 1) % 4), analyte);
        plates->setDilutionFactor(plate, wells.at(i), values.at((i + 2) % 4), analyte);
        plates->addRawSignalValue(plate, wells.at(i), QStringLiteral("Signal"), values.at((i + 3) % 4), analyte);
        plates->setRunStatus(plate, wells.at(i), CWellData::RunWithResults);
    }
    CExperiments *experiments = test->experimentList();
    experiments->addStandardCurve(experiments->add(), QStringLiteral("Std"), true);
    return test;
}

int replayMain(int argc, char **argv, const QString &corpus, const FuzzReplay::Feed &feed,
               const FuzzReplay::Seeds &seeds, const Options &options)
{
    if (!setUp(&argc, argv, options)) {
        // A failed setUp has still made an application object, so it is torn down before returning
        // 2.
        tearDown();
        return 2;
    }
    // mid(1) drops the program name, leaving only the seed files named on the command line.
    const int result = FuzzReplay::run(QCoreApplication::arguments().mid(1), corpus, feed, seeds);
    tearDown();
    return result;
}

} // namespace Fuzz
