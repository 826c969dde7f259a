#include "QuorinResources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE names a function at global scope: called from here,
// outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(quorin);
    Q_INIT_RESOURCE(displayrules);
    Q_INIT_RESOURCE(dataclasses);
    Q_INIT_RESOURCE(templates);
    // The main window's credits page and the Lato faces.
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(fonts);
    // The PDF report's style sheet.
    Q_INIT_RESOURCE(reports);
}

void initQuorinResources()
{
    static std::once_flag once;
    std::call_once(once, registerResources);
}
