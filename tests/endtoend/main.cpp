// The whole program driven from its main window, end to end; its test class
// registers itself like those of the other areas, so CTest runs it alike.

#include "TestSuites.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    return TestSupport::runSuites(argc, argv);
}
