/*
 * Registers the shell and fonts resource files with Qt's resource system.
 */
#include "ShellResources.h"

#include <QtGlobal>

void initShellResources()
{
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(fonts);
}
