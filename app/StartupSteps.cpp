#include "Startup.h"

#include "MainWorkspace.h"
#include "UserPrompts.h"

#include <QApplication>

namespace Startup {

LoginLoopSteps interactiveSteps(const QSharedPointer<SecurityPolicy> &policy)
{
    LoginLoopSteps steps;
    steps.login = [](QString *) { return false; };
    steps.refuse = [](const QString &text) { UserPrompts::instance()->critical(nullptr, QObject::tr("Invalid Role"), text); };
    steps.runWindow = [policy](const QString &fileToOpen, bool *showLogin) {
        MainWorkspace window(policy, fileToOpen, nullptr);
        qApp->installEventFilter(&window);
        window.showMaximized();
        const int exitCode = QApplication::exec();
        *showLogin = window.showLogin();
        return exitCode;
    };
    return steps;
}

} // namespace Startup
