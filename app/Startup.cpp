/*
 * Start-up of the program: it sets the application identity, fonts, style and optional dark
 * palette, reads the instrument and user settings, and may start the program log. runLoginLoop
 * then repeats login, permission check and main window, with the dialogs and the window supplied
 * as LoginLoopSteps, until a pass ends without a logout. Helpers beside it find the plug-in
 * folder, pick a security-policy plug-in and take the file named on the command line.
 */
#include "Startup.h"

#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CUserConfigurationFile.h"
#include "MainWorkspace.h"
#include "UserPrompts.h"
#include "MetaTypes.h"
#include "ProgramLog.h"
#include "SecurityPolicy.h"
#include "QuorinResources.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QStyleFactory>

QDir getPluginDir(const QCoreApplication &)
{
    // The application argument is not used; the executable's folder comes from the static call.
    QDir dir(QCoreApplication::applicationDirPath());
    if (dir.dirName() == QLatin1String("MacOS")) {
        // Inside a macOS bundle the executable sits in Bundle.app/Contents/MacOS, so three steps
        // up reach the folder holding the bundle.
        dir.cdUp();
        dir.cdUp();
        dir.cdUp();
    }
    // Not cd(): a missing "plugins" folder must not leave the program's own
    // folder to be searched for plug-ins.
    return QDir(dir.absoluteFilePath(QStringLiteral("plugins")));
}

QSharedPointer<SecurityPolicy> loadSecurityPolicy(const QDir &folder)
{
    // The listing is unsorted, so "first" means the first plug-in that lists, whose order the file
    // system decides.
    const QStringList names = folder.entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        QPluginLoader loader(folder.absoluteFilePath(name));
        // Loading runs the file's initialisers: only a plug-in that declares
        // the interface is instantiated.
        if (loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(SecurityPolicy_iid))
            continue;
        QObject *root = loader.instance();
        // A file that declares the interface but fails to load is passed over, and the search goes
        // on with the next file.
        if (!root)
            continue;
        if (auto *policy = qobject_cast<SecurityPolicy *>(root)) {
            qInfo().noquote() << QStringLiteral("Loading security policy found in ") + name + QStringLiteral(": ")
                    + QString::fromLatin1(root->metaObject()->className());
            // A custom deleter that deletes the policy through its own type when the last shared
            // pointer goes.
            return QSharedPointer<SecurityPolicy>(policy, [](SecurityPolicy *p) { delete p; });
        }
    }
    qDebug() << "No security policy plugin found. Using default security policy.";
    // Reached as well when the folder is missing or empty.
    return QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy(nullptr));
}

QString getFileToOpen(const QStringList &arguments)
{
    return arguments.size() >= 2 ? arguments.at(1) : QString();
}

namespace Startup {

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Halvard Ostrevin"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvardlabs.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorin"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.2"));
}

void addApplicationFonts()
{
    const char *faces[] = {"Lato-Black",     "Lato-BlackItalic", "Lato-Bold",   "Lato-BoldItalic",
                           "Lato-Hairline",  "Lato-HairlineItalic", "Lato-Italic", "Lato-Light",
                           "Lato-LightItalic", "Lato-Regular"};
    // addApplicationFont's result is ignored, so a face missing from the resources is skipped
    // without a message.
    for (const char *face : faces)
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(face)
                                          + QStringLiteral(".ttf"));
    // The last face of the original list is not ours to ship; a missing
    // resource is skipped like any other.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/M_Regular.ttf"));
}

QPalette darkPalette()
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor &colour) {
        // Sets the brush for every colour group at once; the one disabled-text colour below is
        // then set over it.
        palette.setBrush(QPalette::All, role, QBrush(colour, Qt::SolidPattern));
    };
    set(QPalette::Window, QColor(53, 53, 53));
    set(QPalette::WindowText, Qt::white);
    set(QPalette::Base, QColor(25, 25, 25));
    set(QPalette::AlternateBase, QColor(53, 53, 53));
    set(QPalette::ToolTipBase, Qt::white);
    set(QPalette::ToolTipText, Qt::black);
    set(QPalette::Text, Qt::white);
    set(QPalette::Button, QColor(53, 53, 53));
    set(QPalette::ButtonText, Qt::white);
    set(QPalette::BrightText, Qt::red);
    set(QPalette::Link, QColor(42, 130, 218));
    set(QPalette::Highlight, QColor(42, 130, 218));
    set(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    return palette;
}

void startProgramLog(const CInstrumentConfigurationFile &instrumentSettings)
{
    // The log folder is prepared before the handler is installed, and the filter rules are set
    // before the first message, so the banner is written through the new handler.
    setupLogDirectory();
    QLoggingCategory::setFilterRules(instrumentSettings.logFilterRules());
    qInstallMessageHandler(myMessageOutput);
    qInfo().noquote() << QString();
    qInfo().noquote() << QStringLiteral(
        "************************************* STARTING *************************************");
}

int runLoginLoop(const QSharedPointer<SecurityPolicy> &policy, const CInstrumentConfigurationFile &instrumentSettings,
                 CUserConfigurationFile &userSettings, const QStringList &arguments, const LoginLoopSteps &steps)
{
    int exitCode = 0;
    bool firstPass = true;
    // Stays empty when the policy needs no login, and that empty string is still stored below.
    QString connectionString;
    for (;;) {
        if (policy->loginRequired()) {
            connectionString = userSettings.connectionString();
            if (!steps.login(&connectionString))
                break;
        }
        // The previous pass's window wrote its own copy of these settings
        // (recent files, folders); read them again so that this write keeps
        // what it stored.
        userSettings.readSettings();
        userSettings.setConnectionString(connectionString);
        userSettings.writeSettings(QString());

        QString fileToOpen;
        // Only the first pass opens the file named on the command line; a window reached after a
        // logout starts without a file.
        if (firstPass)
            fileToOpen = getFileToOpen(arguments);
        firstPass = false;

        // Without permission 105, an account needs permission 100, no file to open and an
        // instrument setting of exactly "true"; a refusal shows its text and goes back to login.
        if (!policy->hasPermission(105)) {
            if (!policy->hasPermission(100)) {
                steps.refuse(ANALYSIS_ROLE_TEXT);
                continue;
            }
            if (!fileToOpen.isEmpty() || instrumentSettings.instrumentExists() != QLatin1String("true")) {
                steps.refuse(INSTRUMENT_ROLE_TEXT);
                continue;
            }
        }

        bool showLogin = false;
        // The loop ends unless the window reports a logout, and the last window's code is what run
        // returns.
        exitCode = steps.runWindow(fileToOpen, &showLogin);
        if (!showLogin)
            break;
    }
    return exitCode;
}

int run(int argc, char **argv)
{
    // Meta types are registered before the QApplication exists; resources and fonts need the
    // application, so they come after it.
    registerQuorinMetaTypes();
    QApplication application(argc, argv);
    setApplicationIdentity();
    initQuorinResources();
    addApplicationFonts();

    CInstrumentConfigurationFile instrumentSettings(nullptr);
    instrumentSettings.readSettings();
    CUserConfigurationFile userSettings;
    userSettings.readSettings();

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The Fusion style is set first, and the dark palette then replaces the default one.
    if (userSettings.darkMode())
        QApplication::setPalette(darkPalette());
    if (userSettings.getPeakwiseLogEnabled())
        startProgramLog(instrumentSettings);

    QSharedPointer<SecurityPolicy> policy(new CNoSecurityPolicy(nullptr));
    return runLoginLoop(policy, instrumentSettings, userSettings, QCoreApplication::arguments(),
                        interactiveSteps(policy));
}

} // namespace Startup
