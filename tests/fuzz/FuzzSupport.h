#pragma once

// Set-up of the harnesses that build tests of the program: the application
// object, quiet logs and the shared test environment (sandboxed settings and
// a signed algorithm configuration, without which every test built would
// log a configuration failure).
#include "FuzzReplay.h"
#include "TestEnvironment.h"

#include <QSharedPointer>

class CTest;

namespace Fuzz {

struct Options
{
    // An application for widgets (on the offscreen platform unless another
    // is set) instead of a core application.
    bool widgets = false;
    // The algorithm configuration the environment signs a copy of; empty
    // for the environment's own.
    QString configPath;
};

// Creates the application object and the environment once per process,
// with the log's debug, info and warning lines off; false when the
// environment cannot be built.
bool setUp(int *argc, char **argv, const Options &options = {});
TestSupport::TestEnvironment &environment();
// Ends what setUp made (the replay; libFuzzer ends the process itself).
void tearDown();

// A seed's test whose numbers lie at the ends of what a double holds: one
// analyte, a standard of four wells on one plate with the largest finite
// double, 1e308 and the smallest subnormal as responses, expected
// concentrations, dilution factors and raw signals, and an experiment of
// that standard.
QSharedPointer<CTest> extremeValuesTest();

// The replay main of these harnesses: set-up, FuzzReplay::run, tear-down.
int replayMain(int argc, char **argv, const QString &corpus, const FuzzReplay::Feed &feed,
               const FuzzReplay::Seeds &seeds = {}, const Options &options = {});

} // namespace Fuzz
