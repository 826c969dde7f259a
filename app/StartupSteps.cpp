/*
 * Builds the interactive steps the login loop runs: login shows the login dialog, refuse reports
 * an invalid role, and runWindow runs the main workspace until the application's event loop
 * returns.
 */
#include "Startup.h"

#include "MainWorkspace.h"
#include "QLoginDialog.h"
#include "UserPrompts.h"

#include <QApplication>

namespace Startup {

LoginLoopSteps interactiveSteps(const QSharedPointer<SecurityPolicy> &policy)
{
    LoginLoopSteps steps;
    steps.login = [policy](QString *connectionString) {
        // A null user name: whoever logs in is asked for the name.
        QLoginDialog dialog(QString(), nullptr);
        dialog.setSecurityPolicy(policy.data());
        dialog.setConnectionString(*connectionString);
        const bool accepted = UserPrompts::instance()->exec(&dialog) == QDialog::Accepted;
        *connectionString = dialog.connectionString();
        return accepted;
    };
    steps.refuse = [](const QString &text) {
        UserPrompts::instance()->critical(nullptr, QObject::tr("Invalid Role"), text);
    };
    steps.runWindow = [policy](const QString &fileToOpen, bool *showLogin) {
        MainWorkspace window(policy, fileToOpen, nullptr);
        qApp->installEventFilter(&window);
        window.showMaximized();
        const int exitCode = QApplication::exec();
        // Removed before the window is destroyed at scope end, so the application never filters
        // events through a dead object.
        qApp->removeEventFilter(&window);
        *showLogin = window.showLogin();
        return exitCode;
    };
    return steps;
}

} // namespace Startup
