/*
 * Exercises program start-up: the login loop that alternates login dialogs, role checks and main
 * windows, the choice of a file from the command line, the dark palette, log line formatting, log
 * writing from many threads, expiry of old log files, security plug-in loading and start-up with a
 * log folder that cannot be written. The login tests drive Startup::runLoginLoop through a
 * LoginLoopSteps of lambdas, so dialogs and windows become scripted answers and recorded calls.
 * AccountPolicy swaps in a new permission set at each scripted login. A SettingsSandbox is made
 * once in initTestCase and relocated before settings are written and reread. Log tests install
 * myMessageOutput around their messages and put the previous handler back afterwards.
 */
#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "MainWorkspace.h"
#include "Peakwise.h"
#include "ProgramLog.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "Startup.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// A policy whose account changes with every login: each login takes the
// next permission set of the script.
class AccountPolicy : public CNoSecurityPolicy
{
public:
    bool loginRequired() override { return m_loginRequired; }
    bool hasPermission(int permission) const override { return m_permissions.contains(permission); }

    // Read back by loginRequired(); loginLoop sets it from its data row.
    bool m_loginRequired = true;
    // Replaced as a whole at each scripted login. hasPermission only tests membership, so an empty
    // set refuses every permission.
    QSet<int> m_permissions;
};

struct WindowRun
{
    QString file;
    int exitCode = 0;
    bool showLogin = false;
};

} // namespace

// Qt Test slots. Each _data slot fills the table that its namesake reads with QFETCH.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loginLoop_data();
    void loginLoop();
    void connectionStringAndRecentFilesAcrossPasses();
    void commandLineFile_data();
    void commandLineFile();

    void darkPalette();

    void logLineFormat_data();
    void logLineFormat();
    void logFileLinesStayWhole();
    void logContextNamesTheSource();
    void logCleanUp_data();
    void logCleanUp();

    void nonPluginFileGivesNoSecurityPolicy();
    void pluginDirectory();
    void defaultConfigurationInitialisesAdapter();
    void unwritableLogFolder_data();
    void unwritableLogFolder();

private:
    // Made once for the whole run and kept until the test object goes away.
    std::unique_ptr<TestSupport::SettingsSandbox> m_sandbox;
};

void tst_Startup::initTestCase()
{
    m_sandbox = std::make_unique<TestSupport::SettingsSandbox>();
    QVERIFY(m_sandbox->isValid());
}

// One login per entry of accounts (permission sets); windows answer in
// turn with (exit code, logged out). Records the refusals and the file each
// window got.
void tst_Startup::loginLoop_data()
{
    QTest::addColumn<bool>("loginRequired");
    QTest::addColumn<QList<QList<int>>>("accounts");
    QTest::addColumn<QString>("instrumentExists");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("windowExitCodes");
    // expectedRefusals lists, in order, the text passed to refuse at each refused login.
    QTest::addColumn<QStringList>("expectedRefusals");
    QTest::addColumn<QStringList>("expectedWindowFiles");
    QTest::addColumn<int>("expectedExitCode");

    const QString analysis = Startup::ANALYSIS_ROLE_TEXT;
    const QString instrument = Startup::INSTRUMENT_ROLE_TEXT;
    // Arguments keep the program name first. Only the second entry counts as the file, so the
    // third entry of withFile checks that extra arguments are dropped.
    const QStringList noFile = {QStringLiteral("quorin")};
    const QStringList withFile = {QStringLiteral("quorin"), QStringLiteral("/data/run.quorin"),
                                  QStringLiteral("ignored")};

    // With no login, the permissions come from the first account and the login step never runs.
    // The window's exit code 7 is returned unchanged, and the file goes to the only window.
    QTest::newRow("no login: one pass, file taken")
        << false << QList<QList<int>>{{105}} << "false" << withFile << QList<int>{7} << QStringList()
        << QStringList{QStringLiteral("/data/run.quorin")} << 7;
    // An empty account list makes the first login return false, which ends the loop with exit code
    // 0 before any window opens.
    QTest::newRow("rejected login: no window, exit 0")
        << true << QList<QList<int>>{} << "true" << noFile << QList<int>{} << QStringList() << QStringList() << 0;
    // An empty permission set is refused with the analysis text and login is asked again. The
    // second account, holding 105, gets a window.
    QTest::newRow("no role: refused, asked again")
        << true << QList<QList<int>>{{}, {105}} << "true" << noFile << QList<int>{0} << QStringList{analysis}
        << QStringList{QString()} << 0;
    // A set of only 100 reaches a window only when the instrument flag is "true" and no file is
    // pending.
    QTest::newRow("100 only, instrument, no file: window")
        << true << QList<QList<int>>{{100}} << "true" << noFile << QList<int>{0} << QStringList()
        << QStringList{QString()} << 0;
    // The same account with a file pending is refused with the instrument text. No further account
    // follows, so the loop ends with 0.
    QTest::newRow("100 only with a file: instrument text")
        << true << QList<QList<int>>{{100}} << "true" << withFile << QList<int>{} << QStringList{instrument}
        << QStringList() << 0;
    // The flag is compared as exact text: "True" with no file is refused like a missing
    // instrument.
    QTest::newRow("100 only, \"True\" is not \"true\"")
        << true << QList<QList<int>>{{100}} << "True" << noFile << QList<int>{} << QStringList{instrument}
        << QStringList() << 0;
    // The first refusal uses up the command-line file. The second 100-only login then has no file
    // pending, so it is accepted, and its window gets an empty name.
    QTest::newRow("no file after a refusal")
        << true << QList<QList<int>>{{100}, {100}} << "true" << withFile << QList<int>{0}
        << QStringList{instrument} << QStringList{QString()} << 0;
    // The file from the command line is dropped by the refusal, so the analyst's window still
    // receives an empty name.
    QTest::newRow("refused then analyst: file not taken")
        << true << QList<QList<int>>{{}, {105}} << "false" << withFile << QList<int>{0} << QStringList{analysis}
        << QStringList{QString()} << 0;
    // Windows 0 and 1 set showLogin (1 < 3 and 2 < 3), while window 2 does not (3 < 3 is false).
    // So there are three logins and three windows, only the first window gets the file, and the
    // last exit code, 5, is returned.
    QTest::newRow("logout twice: last exit code")
        << true << QList<QList<int>>{{105}, {105}, {105}} << "false" << withFile << QList<int>{3, 4, 5}
        << QStringList() << QStringList{QStringLiteral("/data/run.quorin"), QString(), QString()} << 5;
}

void tst_Startup::loginLoop()
{
    QFETCH(bool, loginRequired);
    QFETCH(QList<QList<int>>, accounts);
    QFETCH(QString, instrumentExists);
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, windowExitCodes);
    QFETCH(QStringList, expectedRefusals);
    QFETCH(QStringList, expectedWindowFiles);
    QFETCH(int, expectedExitCode);

    auto policy = QSharedPointer<AccountPolicy>::create();
    policy->m_loginRequired = loginRequired;
    // The login step never runs in this case, so the first account's permissions are set here.
    // Rows with loginRequired false must list at least one account.
    if (!loginRequired)
        policy->m_permissions = QSet<int>(accounts.first().cbegin(), accounts.first().cend());
    CInstrumentConfigurationFile instrument(nullptr);
    instrument.setInstrumentExists(instrumentExists);
    CUserConfigurationFile user;

    int logins = 0;
    QStringList refusals;
    QStringList windowFiles;
    Startup::LoginLoopSteps steps;
    // Returns false once the scripted accounts are used up, acting as a rejected dialog. The
    // connection-string pointer is ignored here.
    steps.login = [&](QString *) {
        if (logins >= accounts.size())
            return false;
        const QList<int> &account = accounts.at(logins++);
        policy->m_permissions = QSet<int>(account.cbegin(), account.cend());
        return true;
    };
    steps.refuse = [&](const QString &text) { refusals << text; };
    // run is the zero-based count of earlier windows. value(run) yields 0 when a row lists fewer
    // exit codes than windows opened.
    steps.runWindow = [&](const QString &file, bool *showLogin) {
        const int run = windowFiles.size();
        windowFiles << file;
        // Every window but the last logs out (under a login policy).
        *showLogin = loginRequired && run + 1 < windowExitCodes.size();
        return windowExitCodes.value(run);
    };

    const int exitCode = Startup::runLoginLoop(policy, instrument, user, arguments, steps);
    QCOMPARE(refusals, expectedRefusals);
    QCOMPARE(windowFiles, expectedWindowFiles);
    QCOMPARE(exitCode, expectedExitCode);
}

void tst_Startup::connectionStringAndRecentFilesAcrossPasses()
{
    // Called before any settings object here is read, and again before the final reread.
    QVERIFY(m_sandbox->relocate());
    auto policy = QSharedPointer<AccountPolicy>::create();
    policy->m_permissions = {105};
    CInstrumentConfigurationFile instrument(nullptr);
    CUserConfigurationFile user;
    user.readSettings();
    // Set on the loop's own user settings, so the first dialog must be offered "stored".
    user.setConnectionString(QStringLiteral("stored"));

    QStringList offered;
    int logins = 0;
    Startup::LoginLoopSteps steps;
    // Records what each dialog is offered, then stores server-1 and then server-2. The third call
    // returns false, so there are three offers but only two windows.
    steps.login = [&](QString *connection) {
        offered << *connection;
        if (++logins > 2)
            return false;
        *connection = QStringLiteral("server-%1").arg(logins);
        return true;
    };
    steps.refuse = [](const QString &) { QFAIL("nobody is refused"); };
    int windows = 0;
    steps.runWindow = [&](const QString &, bool *showLogin) {
        // Each window keeps settings objects of its own, as the main window
        // does, and stores a recent file in them.
        CUserConfigurationFile windowSettings;
        windowSettings.readSettings();
        // Numbered from 1. The expected reread list shows the later file, /runs/2, ahead of
        // /runs/1.
        windowSettings.addRecentlyOpenedFile(QUrl::fromLocalFile(QStringLiteral("/runs/%1.quorin").arg(++windows)));
        windowSettings.writeSettings(QString());
        *showLogin = true;
        return 0;
    };
    Startup::runLoginLoop(policy, instrument, user, {QStringLiteral("quorin")}, steps);

    // The dialog is offered what the previous login stored.
    QCOMPARE(offered, (QStringList{QStringLiteral("stored"), QStringLiteral("server-1"), QStringLiteral("server-2")}));
    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile reread;
    reread.readSettings();
    // The last accepted connection, server-2, is what persists. Both windows' recent files also
    // survive the loop's own settings writes.
    QCOMPARE(reread.connectionString(), QStringLiteral("server-2"));
    QCOMPARE(reread.getRecentlyOpenedFiles(),
             (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/runs/2.quorin")),
                          QUrl::fromLocalFile(QStringLiteral("/runs/1.quorin"))}));
}

void tst_Startup::commandLineFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{QStringLiteral("quorin")} << QString();
    // Even without the program name, the result is an empty path.
    QTest::newRow("empty list") << QStringList() << QString();
    QTest::newRow("one") << QStringList{QStringLiteral("quorin"), QStringLiteral("a.quorin")} << "a.quorin";
    QTest::newRow("extra ignored") << QStringList{QStringLiteral("quorin"), QStringLiteral("a"), QStringLiteral("b")}
                                   << "a";
}

void tst_Startup::commandLineFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(getFileToOpen(arguments), expected);
}

void tst_Startup::darkPalette()
{
    const QPalette palette = Startup::darkPalette();
    // Colours are compared exactly. Disabled text is gray, while disabled window text stays white.
    QCOMPARE(palette.color(QPalette::Active, QPalette::Window), QColor(53, 53, 53));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Base), QColor(25, 25, 25));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Text), QColor(Qt::white));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(Qt::gray));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(palette.color(QPalette::Active, QPalette::ToolTipText), QColor(Qt::black));
    QCOMPARE(palette.color(QPalette::Active, QPalette::BrightText), QColor(Qt::red));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Highlight), QColor(42, 130, 218));
    QCOMPARE(palette.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::black));
    // For Button, only the brush style is checked, not its colour.
    QCOMPARE(palette.brush(QPalette::Active, QPalette::Button).style(), Qt::SolidPattern);
}

void tst_Startup::logLineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // Debug lines end with file:line. Every other message type gives only the type and the
    // message.
    QTest::newRow("debug") << int(QtDebugMsg) << "MainWorkspace.cpp" << 67 << "x" << "Debug | x | MainWorkspace.cpp:67";
    QTest::newRow("debug, folder in path") << int(QtDebugMsg) << "DataClasses/CTest.cpp" << 12 << "saving"
                                           << "Debug | saving | DataClasses/CTest.cpp:12";
    QTest::newRow("debug, no file") << int(QtDebugMsg) << QString() << 0 << "y" << "Debug | y | :0";
    QTest::newRow("info") << int(QtInfoMsg) << "a.cpp" << 1 << "hello" << "Info | hello";
    QTest::newRow("info, empty") << int(QtInfoMsg) << "a.cpp" << 1 << "" << "Info | ";
    QTest::newRow("warning") << int(QtWarningMsg) << "a.cpp" << 1 << "w" << "Warning | w";
    QTest::newRow("critical") << int(QtCriticalMsg) << "a.cpp" << 1 << "c" << "Critical | c";
    QTest::newRow("fatal") << int(QtFatalMsg) << "a.cpp" << 1 << "f" << "Fatal | f";
    // %1 and %2 in a message must come out unchanged, with nothing substituted for them.
    QTest::newRow("placeholder kept") << int(QtDebugMsg) << "b.cpp" << 5 << "100%1 done %2"
                                      << "Debug | 100%1 done %2 | b.cpp:5";
    QTest::newRow("placeholder kept, info") << int(QtInfoMsg) << "b.cpp" << 5 << "%1%2%3" << "Info | %1%2%3";
}

void tst_Startup::logLineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    const QByteArray fileBytes = file.toUtf8();
    // A null QString makes context.file a null pointer, not an empty string. fileBytes keeps the
    // UTF-8 bytes alive while the context points into them.
    const QMessageLogContext context(file.isNull() ? nullptr : fileBytes.constData(), line, "function", "default");
    QCOMPARE(ProgramLog::formatMessage(QtMsgType(type), context, message), expected);
}

void tst_Startup::logFileLinesStayWhole()
{
    setupLogDirectory();
    const QString path = ProgramLog::logFilePath();
    // The file name must end with the current date as yyyy.MM.dd followed by --quorin.log.
    QVERIFY(path.endsWith(QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("--quorin.log")));
    QVERIFY(QFileInfo(path).absolutePath() == QDir(ProgramLog::logDirectory()).absolutePath());
    // Taken before writing, so that only this test's lines are read back. A file that does not
    // exist yet reports size 0.
    const qint64 before = QFileInfo(path).size();

    const QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
    // 8 threads × 500 lines = 4000 Info lines written at the same time. Each line carries its
    // thread, its index and 40 x's, so a line that is cut or mixed with another thread's text
    // fails the pattern below.
    const int threads = 8;
    const int lines = 500;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        workers << QThread::create([t]() {
            for (int i = 0; i < lines; ++i)
                qInfo().noquote() << QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('x')));
        });
    }
    for (QThread *worker : workers)
        worker->start();
    for (QThread *worker : workers) {
        // Each thread has finished before it is deleted.
        worker->wait();
        delete worker;
    }
    qInstallMessageHandler(previous);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.seek(qMax<qint64>(before, 0));
    const QByteArray text = file.readAll();
    // Splitting on LF leaves an empty last piece when the text ends in a newline. Each piece keeps
    // its CR, which the pattern's \r$ requires.
    QList<QByteArray> written = text.split('\n');
    // Every line ends in CR LF, the last one too.
    QCOMPARE(written.takeLast(), QByteArray());
    QCOMPARE(written.size(), threads * lines);
    // The time stamp is two digits, a colon, two digits, a dot, two digits, a dot and three
    // digits, followed by the Info tag.
    const QRegularExpression pattern(
        QStringLiteral("^\\d\\d:\\d\\d\\.\\d\\d\\.\\d{3} \\| Info \\| thread (\\d) line (\\d+) x{40}\\r$"));
    // next[t] is the line index expected next from thread t. The single (\d) covers threads 0 to
    // 7.
    QList<int> next(threads, 0);
    for (const QByteArray &line : written) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        // Each thread's lines arrive whole and in its own order.
        const int thread = match.captured(1).toInt();
        QCOMPARE(match.captured(2).toInt(), next[thread]++);
    }
}

namespace {
// Global because a QtMessageHandler is a plain function pointer and cannot capture.
QStringList s_contextFiles;
void captureContext(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Keeps only the clean-up message, recorded as the file name plus 1 when the line number is
    // positive, so the test does not depend on the exact line.
    if (message == QLatin1String("Cleaning up log files"))
        s_contextFiles << QString::fromUtf8(context.file) + QLatin1Char(':') + QString::number(context.line > 0);
}
} // namespace

// A message of the program names its source below app/, whatever the build.
void tst_Startup::logContextNamesTheSource()
{
    s_contextFiles.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureContext);
    MainWorkspace::manageLogFiles();
    qInstallMessageHandler(previous);
    // Exactly one such message is expected, and its file reads MainWorkspace.cpp with no folder in
    // front.
    QCOMPARE(s_contextFiles, QStringList{QStringLiteral("MainWorkspace.cpp:1")});
}

void tst_Startup::logCleanUp_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expectedRemaining");

    // Today is fixed at 2026-03-31 in the test; the window is 30 days.
    QTest::newRow("old program and library logs")
        << QStringList{"2025.12.01--quorin.log", "2026.01.15-10-fitwell.log", "2026.03.31--quorin.log"}
        << QStringList{"2026.03.31--quorin.log"};
    // The name dated exactly 30 days before the fixed day stays, and the one 31 days before is
    // removed. Library logs with extra text after the date are judged by that leading date alone.
    QTest::newRow("30-day edge")
        << QStringList{"2026.03.01--quorin.log", "2026.02.28--quorin.log", "2026.03.02-23-peakwise.log"}
        << QStringList{"2026.03.01--quorin.log", "2026.03.02-23-peakwise.log"};
    // Names without a leading valid date are never removed, including month 13 and letters in
    // place of digits. The expected list is in name order, as entryList returns it.
    QTest::newRow("names without a date stay")
        << QStringList{"0notes.txt", "notes.txt", "1999", "2026.13.45--quorin.log", "abcd.ef.gh.log"}
        << QStringList{"0notes.txt", "1999", "2026.13.45--quorin.log", "abcd.ef.gh.log", "notes.txt"};
    // Dates after the fixed day are kept as well.
    QTest::newRow("today and the future stay")
        << QStringList{"2026.03.31--quorin.log", "2026.04.01--quorin.log"}
        << QStringList{"2026.03.31--quorin.log", "2026.04.01--quorin.log"};
}

void tst_Startup::logCleanUp()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expectedRemaining);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("log\r\n");
    }
    // A folder whose name looks expired must survive, because only files are removed.
    QDir(dir.path()).mkdir(QStringLiteral("2020.01.01-folder"));
    // The day and the 30-day window are passed in, so the result does not depend on the real date.
    ProgramLog::removeExpiredLogFiles(QDir(dir.path()), QDate(2026, 3, 31), 30);
    QStringList remaining = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(remaining, expectedRemaining);
    QVERIFY(QDir(dir.filePath(QStringLiteral("2020.01.01-folder"))).exists());
}

void tst_Startup::nonPluginFileGivesNoSecurityPolicy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file named like a shared library that holds no plug-in, and a plain text file, must both
    // leave loadSecurityPolicy on its default.
    for (const char *name : {"libpolicy.so", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a plug-in");
    }
    const QSharedPointer<SecurityPolicy> policy = loadSecurityPolicy(QDir(dir.path()));
    QVERIFY(policy);
    QVERIFY(dynamic_cast<CNoSecurityPolicy *>(policy.data()));
    // The default policy asks for no login and grants permission 105.
    QVERIFY(!policy->loginRequired());
    QVERIFY(policy->hasPermission(105));

    // A folder that does not exist gives the same default.
    QVERIFY(dynamic_cast<CNoSecurityPolicy *>(loadSecurityPolicy(QDir(dir.filePath(QStringLiteral("missing")))).data()));
}

void tst_Startup::pluginDirectory()
{
    // The plug-in folder is the plugins subfolder beside the running executable.
    QCOMPARE(getPluginDir(*QCoreApplication::instance()).absolutePath(),
             QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("plugins")));
}

void tst_Startup::defaultConfigurationInitialisesAdapter()
{
    // The library stays initialised once a configuration loaded, so the
    // missing one comes first.
    auto instrument = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
    auto user = QSharedPointer<CUserConfigurationFile>::create();
    // A configuration file that does not exist must leave algorithmsInitialized false.
    instrument->setAlgorithmConfigFileLocation(BuildPaths::programPath(QStringLiteral("missing.json")));
    CurveFittingApi broken(instrument, user);
    QVERIFY(!broken.algorithmsInitialized());

    // The configuration the build signed beside the program.
    instrument->setAlgorithmConfigFileLocation(BuildPaths::programPath(QStringLiteral("alg_config.json")));
    CurveFittingApi api(instrument, user);
    QVERIFY(api.algorithmsInitialized());
}

void tst_Startup::unwritableLogFolder_data()
{
    QTest::addColumn<bool>("readOnly");
    // Two ways to make the folder unwritable: a home that cannot be created, or a folder that
    // exists but refuses writes.
    QTest::newRow("not-creatable") << false;
    QTest::newRow("read-only") << true;
}

// A log folder that cannot be written is no configuration error: the window
// opens and says once which folder it is, and both libraries initialise
// with their log switched on.
void tst_Startup::unwritableLogFolder()
{
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    // Runs on every exit from the test, failed checks included. It restores HOME and reruns
    // setupLogDirectory, so later tests log to the usual folder again.
    const auto restore = qScopeGuard([&]() {
        qputenv("HOME", savedHome);
        setupLogDirectory();
    });
    if (readOnly) {
        // The folder exists and nothing can be made in it, by root either
        // (the test runs as root in CI, where permissions do not stop it):
        // the log folder is a link to a process folder of /proc.
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        // The log folder is looked up after HOME changes, because the test expects it to lie below
        // HOME. Its parent is created, and the folder itself becomes a symbolic link.
        const QString link = ProgramLog::logDirectory();
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(QFile::link(QStringLiteral("/proc/self"), link));
        QVERIFY(QFileInfo(link).isDir());
        // A probe file that cannot be opened shows that the link refuses writes before the real
        // check runs.
        QVERIFY(!QFile(link + QStringLiteral("/probe")).open(QIODevice::WriteOnly));
    } else {
        // The home folder lies below a plain file: nothing can be made there.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // HOME points below a regular file, so no folder can be created on that path.
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("file/home"))));
    }
    // Computed before setupLogDirectory so it can be compared with what that call reports.
    const QString folder = QDir(ProgramLog::logDirectory()).absolutePath();

    // Must be registered before the call. QTest fails the test if this warning is never issued.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The log folder cannot be written")));
    setupLogDirectory();
    QCOMPARE(ProgramLog::unwritableFolder(), folder);
    const QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
    // A message routed through myMessageOutput while no log file is writable. The test only needs
    // the call to return.
    qInfo() << "a line with nowhere to go";
    qInstallMessageHandler(previous);

    {
        // These sit in their own block so both QSettings objects are destroyed, and their values
        // written, before the configuration objects read them. The user switch asks for the
        // Peakwise log, and the system entry points the algorithm configuration at the file beside
        // the program.
        QSettings user(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
        user.setValue(QStringLiteral("EnablePeakwiseLogFile"), true);
        QSettings system(QSettings::IniFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
        system.setValue(QStringLiteral("AlgorithmConfigFileLocation"),
                        BuildPaths::programPath(QStringLiteral("alg_config.json")));
    }
    auto instrument = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
    instrument->readSettings();
    auto user = QSharedPointer<CUserConfigurationFile>::create();
    user->readSettings();
    QVERIFY(user->getPeakwiseLogEnabled());

    {
        TestSupport::ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        // The window issues a warning of its own, worded differently from the one raised by
        // setupLogDirectory.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Log folder cannot be written")));
        MainWorkspace window(QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy), QString());
        // Exactly one message box, answered with Ok, must appear. Its text names the folder with
        // native separators.
        QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Logging Is Off")});
        QVERIFY2(prompts.messageTexts().first().contains(QDir::toNativeSeparators(folder)),
                 qPrintable(prompts.messageTexts().first()));
    }

    // Fitting and scan processing initialise with the log asked for.
    CurveFittingApi api(instrument, user);
    QVERIFY(api.algorithmsInitialized());
    Peakwise processor;
    AnalysisParams params;
    // true asks Peakwise for its log, and initialize must still succeed with the folder
    // unwritable.
    QVERIFY(processor.initialize(instrument->algorithmConfigFileLocation(), &params, true));
}

// QTEST_MAIN creates a QApplication, which MainWorkspace, a widget window, requires.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
