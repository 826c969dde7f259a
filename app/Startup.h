#pragma once

#include <QDir>
#include <QPalette>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CInstrumentConfigurationFile;
class CUserConfigurationFile;
class QCoreApplication;
class SecurityPolicy;

// The program's folder of plug-ins ("plugins" beside the executable, or
// beside the bundle on macOS).
QDir getPluginDir(const QCoreApplication &application);
// The first security-policy plug-in of the folder, or the no-security policy.
QSharedPointer<SecurityPolicy> loadSecurityPolicy(const QDir &folder);
// The file named on the command line: the second argument, if any.
QString getFileToOpen(const QStringList &arguments);

namespace Startup {

// The steps of one login-loop pass that show something; start-up fills
// them with the real dialogs and window, tests with scripted ones.
struct LoginLoopSteps
{
    // Runs the login dialog with the stored connection string in
    // *connectionString and leaves the dialog's string there; true when the
    // policy accepted a login.
    std::function<bool(QString *connectionString)> login;
    // Shows an "Invalid Role" box with the text.
    std::function<void(const QString &text)> refuse;
    // Builds one main window for the file, runs the event loop and returns
    // its exit code; *showLogin tells whether the user logged out.
    std::function<int(const QString &fileToOpen, bool *showLogin)> runWindow;
};

inline const QString ANALYSIS_ROLE_TEXT = QStringLiteral(
    "This account is not configured to run tests or analyze data. Please log in with a different account, or "
    "contact your system administrator.");
inline const QString INSTRUMENT_ROLE_TEXT = QStringLiteral(
    "This account requires an instrument to be present. Please log in with a different account, or contact your "
    "system administrator.");

// Sets the organisation and application names, domain and version.
void setApplicationIdentity();
void addApplicationFonts();
QPalette darkPalette();
// Log folder, filter rules, handler and the start banner.
void startProgramLog(const CInstrumentConfigurationFile &instrumentSettings);

// Runs login, permission check and main window until the user neither logs
// out nor is refused; returns the last window's exit code (0 when none ran).
int runLoginLoop(const QSharedPointer<SecurityPolicy> &policy, const CInstrumentConfigurationFile &instrumentSettings,
                 CUserConfigurationFile &userSettings, const QStringList &arguments, const LoginLoopSteps &steps);
// The steps with the real login dialog, message boxes and main window.
LoginLoopSteps interactiveSteps(const QSharedPointer<SecurityPolicy> &policy);

// Everything main() does.
int run(int argc, char **argv);

} // namespace Startup
