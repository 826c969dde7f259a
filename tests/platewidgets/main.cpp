// The plate editor's widgets are tested by several test classes, one per
// topic and source file; this program runs them all.

#include "CWellData.h"
#include "TestSuites.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // The map's display role carries the whole well record for its painter;
    // the model testers of every suite ask that display values read as text.
    QMetaType::registerConverter<CWellData, QString>([](const CWellData &well) { return well.sampleID(); });
    QTEST_SET_MAIN_SOURCE_PATH
    return TestSupport::runSuites(argc, argv);
}
