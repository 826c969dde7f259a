// The report tables and writers are tested by several test classes, one per
// topic and source file; this program runs them all.

#include "QuorinResources.h"
#include "Startup.h"
#include "TestSuites.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    initQuorinResources();
    // Reports print the program's name and version and use its fonts.
    Startup::setApplicationIdentity();
    Startup::addApplicationFonts();
    QTEST_SET_MAIN_SOURCE_PATH
    return TestSupport::runSuites(argc, argv);
}
