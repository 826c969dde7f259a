/*
 * Runs Qt Test checks over the no-security policy, the audit trail, the login and signing dialogs,
 * and the audit trail view. The private slots of tst_Compliance run in order of declaration. init
 * gives each slot a fresh settings sandbox and cleanup drops it, while one temporary folder lasts
 * for the whole run. The fakes in the anonymous namespace record the order in which the trail asks
 * for values, set and restore environment variables, and log connection changes against login
 * calls. main fixes the time zone before QApplication starts, so every local time can be compared
 * with TEST_ZONE_OFFSET.
 */
#include "CAuditMessage.h"
#include "CNoSecurityPolicy.h"
#include "CTest.h"
#include "FakeSecurityPolicy.h"
#include "IAuditable.h"
#include "QAuditTrail.h"
#include "QAuditTrailWidget.h"
#include "QLoginDialog.h"
#include "QSignFileDialog.h"
#include "QuorinResources.h"
#include "ScriptedPrompts.h"
#include "SecurityPolicy.h"
#include "SettingsSandbox.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <memory>
#include <optional>

using TestSupport::SettingsSandbox;

namespace {

// The zone the whole test runs in: two hours east of UTC, no daylight
// saving. Set before the application starts.
const char TEST_ZONE[] = "<+02>-02";
// The same zone expressed in seconds (7200). Every local or stamped time in the tests is compared
// with it, so it must change whenever TEST_ZONE changes.
const int TEST_ZONE_OFFSET = 2 * 3600;

// Records in which order the trail asks for each value.
class FakeAuditable : public IAuditable
{
public:
    // Stores the name that entity() returns. description() builds its text from this name as well.
    explicit FakeAuditable(const QString &entity)
        : m_entity(entity)
    {
    }

    // Each getter appends its own name to m_calls before it returns, so stampingAsksInOrder can
    // check the exact order entity, description, beforeValue, afterValue in which the trail reads
    // the values.
    QString entity() const override
    {
        m_calls << QStringLiteral("entity");
        return m_entity;
    }
    QString description() const override
    {
        m_calls << QStringLiteral("description");
        // For "Plate 1" this gives "Rename Plate 1", the description that stampingAsksInOrder
        // expects in the record.
        return QStringLiteral("Rename ") + m_entity;
    }
    QVariant beforeValue() const override
    {
        m_calls << QStringLiteral("beforeValue");
        return QStringLiteral("old");
    }
    QVariant afterValue() const override
    {
        m_calls << QStringLiteral("afterValue");
        // An int, while the before value is a string. The record's after value must therefore
        // compare equal to QVariant(42), which shows the value's type is kept.
        return 42;
    }

    // Returns a copy of the log, so a test reads the calls made so far without changing them.
    QStringList calls() const { return m_calls; }

private:
    QString m_entity;
    // Mutable because the IAuditable getters are const yet still have to record that they were
    // called.
    mutable QStringList m_calls;
};

// Builds a finished, signed record with a fixed time of 09:00 at +01:00. That offset differs from
// the test zone, so a test can tell a time the trail kept from one it stamped again. The
// description is "Approved by " followed by the signer.
CAuditMessage signature(const QString &signer)
{
    CAuditMessage message;
    message.setHasSignature(true);
    message.setUserId(signer);
    message.setDescription(QStringLiteral("Approved by ") + signer);
    message.setTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::OffsetFromUTC, 3600));
    return message;
}

// Turns the trail into one string per record: "signature <user>" for a signed record, otherwise
// the entity. A trail of rename, a signature by reviewer, and regroup becomes {"rename",
// "signature reviewer", "regroup"}, so the order can be checked with one QStringList.
QStringList entities(const QAuditTrail &trail)
{
    QStringList result;
    const QList<CAuditMessage> messages = trail.messages();
    for (const CAuditMessage &message : messages)
        result << (message.hasSignature() ? QStringLiteral("signature ") + message.userId() : message.entity());
    return result;
}

// Returns true only if the file opened and every byte was written. Opening a QFile WriteOnly
// truncates it, so earlier content is replaced.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// the same.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets or clears an environment variable for one scope.
class EnvironmentOverride
{
public:
    // Saves the earlier value as nullopt when the variable was not set at all, so the destructor
    // can unset it again rather than leave it empty. apply then sets the new value: nullopt unsets
    // the variable, while an empty array sets it to an empty string.
    EnvironmentOverride(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_previous(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        apply(value);
    }
    // Restores the saved state when the scope ends. Overrides declared in one test are undone in
    // reverse order.
    ~EnvironmentOverride() { apply(m_previous); }

private:
    void apply(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    // Only the pointer is kept, so the name must outlive the override. The string literals passed
    // here always do.
    const char *m_name;
    std::optional<QByteArray> m_previous;
};


// The fake policy with a connection string of its own, recording whether it
// was set before each login.
class ConnectionPolicy : public TestSupport::FakeSecurityPolicy
{
public:
    // Reads m_connection directly. A test can preset it without logging an event.
    QString connectionString() const override { return m_connection; }
    // Logs "url <value>" so that m_events shows whether the dialog passed the URL before each
    // login.
    void setConnectionString(const QString &connection) override
    {
        m_connection = connection;
        m_events << QStringLiteral("url ") + connection;
    }
    // Logs the attempt and then defers to the fake's own login, so the scripted result and the
    // stored attempts still come from FakeSecurityPolicy.
    bool login(const QString &username, const QString &password) override
    {
        m_events << QStringLiteral("login ") + username;
        return FakeSecurityPolicy::login(username, password);
    }

    // Public so a test can preset the connection and read the event log directly.
    QString m_connection;
    QStringList m_events;
};

// Finds a descendant by object name, searching recursively, and returns null if there is none.
// Callers use the result unchecked, so the object names are part of what these tests pin down.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// The standard button of the widget named "buttonBox". The result is null if the box lacks that
// button.
QAbstractButton *boxButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// Collects the horizontal header texts in column order using the display role.
QStringList headers(const QAbstractItemModel *model)
{
    QStringList result;
    for (int section = 0; section < model->columnCount(); ++section)
        result << model->headerData(section, Qt::Horizontal).toString();
    return result;
}

// The model behind the widget's table view. Every audit view test reads rows, data and flags
// through it.
QAbstractItemModel *trailModel(QAuditTrailWidget &widget)
{
    return child<QTableView>(&widget, "m_auditTrailView")->model();
}

// What the time column shows for a row, through the view's own delegate.
QString shownTime(QAuditTrailWidget &widget, int row)
{
    // Column 1 of the view is the time column. displayText is called with the C locale so the text
    // matches exactly what the view's delegate would paint.
    auto *view = child<QTableView>(&widget, "m_auditTrailView");
    const QModelIndex index = view->model()->index(row, 1);
    auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index));
    // Returns an empty string if the delegate is not a QStyledItemDelegate, so any comparison with
    // a formatted time then fails.
    return delegate ? delegate->displayText(index.data(), QLocale::c()) : QString();
}

} // namespace

// Registers std::optional<QByteArray> with the meta-type system so it can serve as a QTest data
// column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class tst_Compliance : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every slot. A failed QVERIFY here fails that slot before its body runs.
    void init();
    // Drops the sandbox after every slot, so the next slot starts with a new one.
    void cleanup();

    // No-security policy
    void interfaceIdentity();
    void fixedAnswers();
    void username_data();
    void username();
    void postAuditMessage();
    void exists_data();
    void exists();
    void openFile_data();
    void openFile();
    void fileChoosersAskThroughPrompts_data();
    void fileChoosersAskThroughPrompts();
    void saveFileIntoMissingFolder();
    void saveFileReplacesWhole();
    void copyFileNeverOverwrites();
    void openAsLocalFileIsParentless();

    // Audit trail
    void stampingAsksInOrder();
    void readyRecordKeptUnchanged();
    void emptyTrailRemovalEmitsNothing();
    void lastModifiedFallbacks();
    void undoAndRedo();
    void recordTimeKeepsOffset();
    void identityRemovalNeverRemovesSignature();
    void identityRemovalForgetsReusedAddress();

    // Login dialog
    void loginUserNameField_data();
    void loginUserNameField();
    void loginRefusedThenAccepted();
    void loginCloseRejects();

    // Signing dialog
    void signingRecordsSignature_data();
    void signingRecordsSignature();
    void signingRefused();
    void signingFirstSaveFails();
    void signingSecondSaveFails();

    // Audit trail view
    void auditViewWithoutTest();
    void auditViewRowsAndTimes();
    void auditViewFollowsUndo();
    void auditViewSignEnabled_data();
    void auditViewSignEnabled();
    void auditViewSignButton();
    void auditViewForgetsOldTest();

private:
    // Held through a pointer so init can replace it for each slot.
    std::unique_ptr<SettingsSandbox> m_sandbox;
    // One folder for the whole object. Files that the _data functions and the slots write stay in
    // it until the run ends, so the file names must not clash across slots.
    QTemporaryDir m_files;
};

void tst_Compliance::init()
{
    m_sandbox = std::make_unique<SettingsSandbox>();
    QVERIFY(m_sandbox->isValid());
    QVERIFY(m_files.isValid());
}

void tst_Compliance::cleanup()
{
    m_sandbox.reset();
}

void tst_Compliance::interfaceIdentity()
{
    // The tests check three things: qobject_cast and qt_metacast accept both the interface id and
    // the bare class name, and className reports the concrete class, which requires Q_OBJECT.
    CNoSecurityPolicy policy;
    QObject *object = &policy;
    QCOMPARE(qobject_interface_iid<SecurityPolicy *>(), "com.halvardlabs.interfaces.SecurityPolicy");
    QVERIFY(qobject_cast<SecurityPolicy *>(object) != nullptr);
    QVERIFY(object->qt_metacast("com.halvardlabs.interfaces.SecurityPolicy") != nullptr);
    QVERIFY(object->qt_metacast("SecurityPolicy") != nullptr);
    QCOMPARE(object->metaObject()->className(), "CNoSecurityPolicy");
}

void tst_Compliance::fixedAnswers()
{
    // Every query gives false, empty or zero. setConnectionString is ignored, so connectionString
    // stays empty.
    const QSharedPointer<SecurityPolicy> policy(new CNoSecurityPolicy);
    QCOMPARE(policy->loginRequired(), false);
    QCOMPARE(policy->auditTrailRequired(), false);
    QCOMPARE(policy->login(QStringLiteral("admin"), QStringLiteral("admin")), false);
    QCOMPARE(policy->logout(), false);
    QCOMPARE(policy->testConnection(QStringLiteral("https://server")), false);
    QCOMPARE(policy->signFile(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("test"), QStringLiteral("r")),
             false);
    policy->setConnectionString(QStringLiteral("https://server"));
    QCOMPARE(policy->connectionString(), QString());
    QCOMPARE(policy->role(), QString());
    QCOMPARE(policy->firstname(), QString());
    QCOMPARE(policy->middlename(), QString());
    QCOMPARE(policy->lastname(), QString());
    QCOMPARE(policy->computerName(), QString());
    QCOMPARE(policy->lockScreenTimeoutMinutes(), 0);
    // hasPermission must be true for every code, including 0, negative and unknown ones. QVERIFY2
    // prints the code that failed.
    for (int code : {100, 101, 102, 103, 104, 105, 0, -1, 9999})
        QVERIFY2(policy->hasPermission(code), qPrintable(QString::number(code)));
}

void tst_Compliance::username_data()
{
    // Optional columns let a row tell an unset variable apart from one set to an empty string.
    QTest::addColumn<std::optional<QByteArray>>("usernameVar");
    QTest::addColumn<std::optional<QByteArray>>("userVar");
    QTest::addColumn<QString>("expected");

    const std::optional<QByteArray> unset;
    // USERNAME's bytes are read as UTF-8 and take precedence over USER.
    QTest::newRow("USERNAME set, UTF-8") << std::optional<QByteArray>("J\xc3\xbcrgen")
                                         << std::optional<QByteArray>("root") << QStringLiteral("J\u00fcrgen");
    QTest::newRow("USERNAME unset, USER set") << unset << std::optional<QByteArray>("analyst") << "analyst";
    // An empty USERNAME counts as absent, so USER is used.
    QTest::newRow("USERNAME empty, USER set")
        << std::optional<QByteArray>("") << std::optional<QByteArray>("analyst") << "analyst";
    // With no usable variable the result is empty. QCOMPARE on QString treats null and empty as
    // equal.
    QTest::newRow("both unset") << unset << unset << "";
    QTest::newRow("both empty") << std::optional<QByteArray>("") << std::optional<QByteArray>("") << "";
}

void tst_Compliance::username()
{
    QFETCH(std::optional<QByteArray>, usernameVar);
    QFETCH(std::optional<QByteArray>, userVar);
    QFETCH(QString, expected);

    // Both overrides last until the slot returns, so the policy reads the scripted environment and
    // the real values come back afterwards.
    const EnvironmentOverride username("USERNAME", usernameVar);
    const EnvironmentOverride user("USER", userVar);
    const CNoSecurityPolicy policy;
    QCOMPARE(policy.username(), expected);
}

void tst_Compliance::postAuditMessage()
{
    CNoSecurityPolicy policy;
    // The info line must appear exactly as given. QDebug quotes each string and adds spaces around
    // the literals, which produces the double blanks.
    QTest::ignoreMessage(QtInfoMsg, R"("Plate renamed"  (source:  "plate list"  before:  "P1"  after:  "P2" ))");
    QVERIFY(policy.postAuditMessage(QStringLiteral("Plate renamed"), QStringLiteral("plate list"),
                                    QStringLiteral("P1"), QStringLiteral("P2")));
}

void tst_Compliance::exists_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("exists");

    // The file is written by the _data function, so it exists before any row runs, and it stays in
    // m_files.
    QVERIFY(writeFile(m_files.path() + "/present.txt", "x"));
    QTest::newRow("existing folder") << QUrl::fromLocalFile(m_files.path()) << true;
    QTest::newRow("existing file") << QUrl::fromLocalFile(m_files.path() + "/present.txt") << true;
    QTest::newRow("missing file") << QUrl::fromLocalFile(m_files.path() + "/absent.txt") << false;
    // A real local path under a non-file scheme still counts as missing.
    QTest::newRow("not the file scheme") << QUrl(QStringLiteral("https://host") + m_files.path()) << false;
    QTest::newRow("empty URL") << QUrl() << false;
}

void tst_Compliance::exists()
{
    QFETCH(QUrl, url);
    QFETCH(bool, exists);
    CNoSecurityPolicy policy;
    QCOMPARE(policy.exists(url), exists);
}

void tst_Compliance::openFile_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QByteArray>("content");

    // The flag image must be in the resources registered in main and must begin with the PNG
    // signature. Otherwise the qrc rows would compare against an empty array.
    const QByteArray flag = readFile(QStringLiteral(":/resources/icons8-flag-2-48.png"));
    QVERIFY(flag.startsWith("\x89PNG"));
    // The space and the "#" in the name check that the path survives the conversion to and from a
    // URL.
    QVERIFY(writeFile(m_files.path() + "/data #1.csv", "a,b\n1,2\n"));

    QTest::newRow("local file") << QUrl::fromLocalFile(m_files.path() + "/data #1.csv") << QByteArray("a,b\n1,2\n");
    // A missing file and a folder both give an empty array.
    QTest::newRow("missing file") << QUrl::fromLocalFile(m_files.path() + "/absent.csv") << QByteArray();
    QTest::newRow("folder") << QUrl::fromLocalFile(m_files.path()) << QByteArray();
    QTest::newRow("qrc scheme maps to the resource")
        << QUrl(QStringLiteral("qrc:/resources/icons8-flag-2-48.png")) << flag;
    // QUrl lowercases every scheme it parses, so "QRC:" is the same URL.
    QTest::newRow("capital scheme is parsed as qrc")
        << QUrl(QStringLiteral("QRC:/resources/icons8-flag-2-48.png")) << flag;
    // Only the qrc scheme maps to the resource system. A similar scheme or the same path read as a
    // local file gives nothing.
    QTest::newRow("resource path under another scheme")
        << QUrl(QStringLiteral("qrcx:/resources/icons8-flag-2-48.png")) << QByteArray();
    QTest::newRow("resource path as a local file")
        << QUrl::fromLocalFile(QStringLiteral("/resources/icons8-flag-2-48.png")) << QByteArray();
}

void tst_Compliance::openFile()
{
    QFETCH(QUrl, url);
    QFETCH(QByteArray, content);
    CNoSecurityPolicy policy;
    QCOMPARE(policy.openFile(url), content);
}

void tst_Compliance::fileChoosersAskThroughPrompts_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QUrl>("expected");

    // The expected URLs show percent encoding: a space becomes %20 and "#" becomes %23.
    QTest::newRow("open, chosen") << false << "/data/run 1.csv" << QUrl(QStringLiteral("file:///data/run%201.csv"));
    QTest::newRow("open, cancelled") << false << "" << QUrl();
    QTest::newRow("save, chosen") << true << "/saves/test #2.quorin"
                                  << QUrl(QStringLiteral("file:///saves/test%20%232.quorin"));
    QTest::newRow("save, cancelled") << true << "" << QUrl();
}

void tst_Compliance::fileChoosersAskThroughPrompts()
{
    QFETCH(bool, save);
    QFETCH(QString, answer);
    QFETCH(QUrl, expected);

    // The scripted prompts take the place of the real file dialog. An empty answer stands for
    // Cancel and must give an empty URL.
    TestSupport::ScriptedPrompts prompts;
    if (save)
        prompts.answerSaveFileName(answer);
    else
        prompts.answerOpenFileName(answer);
    CNoSecurityPolicy policy;
    // The start folder contains a space. The prompt must receive it as the local path "/start
    // here", not as an encoded URL.
    const QUrl start = QUrl::fromLocalFile(QStringLiteral("/start here"));
    const QString filter = QStringLiteral("Results (*.quorin)");
    const QUrl chosen = save ? policy.getSaveFileUrl(nullptr, QStringLiteral("Save As"), start, filter)
                             : policy.getOpenFileUrl(nullptr, QStringLiteral("Open File"), start, filter);
    QCOMPARE(chosen, expected);
    QCOMPARE(chosen.isEmpty(), answer.isEmpty());
    const auto kind = save ? TestSupport::ScriptedPrompts::Kind::SaveFileName
                           : TestSupport::ScriptedPrompts::Kind::OpenFileName;
    const QList<TestSupport::ScriptedPrompts::Request> asked = prompts.requestsOf(kind);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, save ? QStringLiteral("Save As") : QStringLiteral("Open File"));
    QCOMPARE(asked.first().dir, QStringLiteral("/start here"));
    QCOMPARE(asked.first().filter, filter);
    // Zero pending answers shows that the one scripted answer was used, so exactly one dialog was
    // asked.
    QCOMPARE(prompts.pendingAnswers(), 0);
}

void tst_Compliance::saveFileIntoMissingFolder()
{
    CNoSecurityPolicy policy;
    const QString folder = m_files.path() + "/missing";
    // saveFile must not create missing parent folders, and it fails for any non-file URL.
    QVERIFY(!policy.saveFile(QUrl::fromLocalFile(folder + "/test.quorin"), "content"));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!policy.saveFile(QUrl(QStringLiteral("https://host/test.quorin")), "content"));
}

void tst_Compliance::saveFileReplacesWhole()
{
    CNoSecurityPolicy policy;
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + "/test.quorin";
    // Overwriting a longer file must leave exactly "new", with no bytes left over. The listing,
    // hidden files included, shows that no temporary or backup file remains.
    QVERIFY(writeFile(path, "a much longer old content"));
    QVERIFY(policy.saveFile(QUrl::fromLocalFile(path), "new"));
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"test.quorin"}));
}

void tst_Compliance::copyFileNeverOverwrites()
{
    CNoSecurityPolicy policy;
    const QString sourcePath = m_files.path() + "/source.csv";
    const QString targetPath = m_files.path() + "/target.csv";
    QVERIFY(writeFile(sourcePath, "source"));
    QVERIFY(writeFile(targetPath, "target"));
    QFile source(sourcePath);

    // An existing target is refused and its content is left as it was.
    QVERIFY(!policy.copyFile(QUrl::fromLocalFile(targetPath), &source));
    QCOMPARE(readFile(targetPath), QByteArray("target"));

    const QString freshPath = m_files.path() + "/fresh.csv";
    // The source QFile is handed over unopened, and copyFile reads its whole content into the new
    // file. A null source is refused.
    QVERIFY(policy.copyFile(QUrl::fromLocalFile(freshPath), &source));
    QCOMPARE(readFile(freshPath), QByteArray("source"));
    QVERIFY(!policy.copyFile(QUrl::fromLocalFile(m_files.path() + "/other.csv"), nullptr));
}

void tst_Compliance::openAsLocalFileIsParentless()
{
    CNoSecurityPolicy policy;
    const QString path = m_files.path() + "/run.dxd";
    QVERIFY(writeFile(path, "raw"));

    // The raw-data reader asks from a pool thread, where the policy cannot
    // be the file's parent.
    QFile *file = QtConcurrent::run([&policy, &path] { return policy.openAsLocalFile(QUrl::fromLocalFile(path)); })
                      .result();
    // result() blocks until the pool task ends. The file comes back unopened, pointing at the
    // path, and without a parent, so the caller owns it; hence the unique_ptr.
    QVERIFY(file != nullptr);
    const std::unique_ptr<QFile> owned(file);
    QCOMPARE(file->parent(), nullptr);
    QVERIFY(!file->isOpen());
    QCOMPARE(file->fileName(), path);
    QVERIFY(policy.children().isEmpty());
    QVERIFY(file->open(QIODevice::ReadOnly));
    QCOMPARE(file->readAll(), QByteArray("raw"));

    // Called on the policy's own thread, the file is still parentless and the policy gains no
    // children.
    const std::unique_ptr<QFile> sameThread(policy.openAsLocalFile(QUrl::fromLocalFile(path)));
    QCOMPARE(sameThread->parent(), nullptr);
    QVERIFY(policy.children().isEmpty());
}

void tst_Compliance::stampingAsksInOrder()
{
    QAuditTrail trail;
    trail.setUsername(QStringLiteral("analyst"));
    trail.setHostname(QStringLiteral("lab-pc"));
    QSignalSpy changed(&trail, &QAuditTrail::auditTrailChanged);
    FakeAuditable edit(QStringLiteral("Plate 1"));

    // before and after bracket the stamp. One millisecond of slack on each side allows for
    // rounding.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    trail.logMessage(&edit);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    // The trail must ask for the entity, then the description, then the before value, then the
    // after value.
    QCOMPARE(edit.calls(), QStringList({"entity", "description", "beforeValue", "afterValue"}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(trail.messages().size(), 1);
    const CAuditMessage record = trail.messages().first();
    QCOMPARE(record.userId(), QStringLiteral("analyst"));
    QCOMPARE(record.hostName(), QStringLiteral("lab-pc"));
    QCOMPARE(record.entity(), QStringLiteral("Plate 1"));
    QCOMPARE(record.description(), QStringLiteral("Rename Plate 1"));
    QCOMPARE(record.before(), QVariant(QStringLiteral("old")));
    QCOMPARE(record.after(), QVariant(42));
    QCOMPARE(record.hasSignature(), false);
    // The stamp carries a fixed offset equal to the test zone's 7200 seconds, not a UTC or
    // LocalTime spec.
    QCOMPARE(record.time().timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(record.time().offsetFromUtc(), TEST_ZONE_OFFSET);
    QVERIFY(record.time() >= before.addMSecs(-1) && record.time() <= after.addMSecs(1));

    // Empty names, as the no-security policy gives for the computer, stay
    // empty; the enabled flag changes nothing.
    QAuditTrail unnamed;
    // A new trail reports enabled() as false, yet logMessage still records.
    QCOMPARE(unnamed.enabled(), false);
    unnamed.logMessage(&edit);
    QCOMPARE(unnamed.messages().first().userId(), QString());
    QCOMPARE(unnamed.messages().first().hostName(), QString());
}

void tst_Compliance::readyRecordKeptUnchanged()
{
    QAuditTrail trail;
    trail.setUsername(QStringLiteral("analyst"));
    trail.setHostname(QStringLiteral("lab-pc"));
    QSignalSpy changed(&trail, &QAuditTrail::auditTrailChanged);

    // A finished record passed by value keeps its own user, host, time and +01:00 offset. The
    // trail's names and the current time do not overwrite it.
    CAuditMessage stored = signature(QStringLiteral("reviewer"));
    stored.setHostName(QStringLiteral("other-pc"));
    trail.logMessage(stored);
    QCOMPARE(changed.count(), 1);
    const CAuditMessage record = trail.messages().first();
    QCOMPARE(record.userId(), QStringLiteral("reviewer"));
    QCOMPARE(record.hostName(), QStringLiteral("other-pc"));
    QCOMPARE(record.time(), stored.time());
    QCOMPARE(record.time().offsetFromUtc(), 3600);
    QCOMPARE(record.hasSignature(), true);
}

void tst_Compliance::emptyTrailRemovalEmitsNothing()
{
    QAuditTrail trail;
    QSignalSpy changed(&trail, &QAuditTrail::auditTrailChanged);
    FakeAuditable edit(QStringLiteral("Plate 1"));
    // Removing from an empty trail changes nothing and emits no signal. removeLastMessageFrom
    // returns false.
    trail.removeLastMessage();
    QVERIFY(!trail.removeLastMessageFrom(&edit));
    QCOMPARE(changed.count(), 0);
    QVERIFY(trail.messages().isEmpty());
}

void tst_Compliance::lastModifiedFallbacks()
{
    QAuditTrail trail;
    trail.setUsername(QStringLiteral("analyst"));
    // With no records, lastModifiedBy falls back to the trail's username and lastModifiedOn to the
    // current time at the zone offset.
    QCOMPARE(trail.lastModifiedBy(), QStringLiteral("analyst"));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime now = trail.lastModifiedOn();
    QCOMPARE(now.offsetFromUtc(), TEST_ZONE_OFFSET);
    QVERIFY(now >= before.addMSecs(-1) && now <= QDateTime::currentDateTimeUtc().addMSecs(1));

    const CAuditMessage stored = signature(QStringLiteral("reviewer"));
    trail.logMessage(stored);
    // Once a record exists, both values come from the newest record.
    QCOMPARE(trail.lastModifiedBy(), QStringLiteral("reviewer"));
    QCOMPARE(trail.lastModifiedOn(), stored.time());
}

void tst_Compliance::undoAndRedo()
{
    QAuditTrail trail;
    FakeAuditable first(QStringLiteral("first"));
    FakeAuditable second(QStringLiteral("second"));
    FakeAuditable third(QStringLiteral("third"));
    trail.logMessage(&first);
    trail.logMessage(&second);
    trail.logMessage(&third);
    // The time is kept to show later that logging again gives a new stamp.
    const QDateTime thirdTime = trail.messages().last().time();

    QSignalSpy changed(&trail, &QAuditTrail::auditTrailChanged);
    trail.removeLastMessage();
    QCOMPARE(entities(trail), QStringList({"first", "second"}));
    // Waits a couple of milliseconds so the new stamp is strictly later than thirdTime.
    QTest::qWait(2);
    trail.logMessage(&third);
    QCOMPARE(entities(trail), QStringList({"first", "second", "third"}));
    QVERIFY(trail.messages().last().time() > thirdTime);
    // Two signals: one for the removal and one for the new record.
    QCOMPARE(changed.count(), 2);
}

void tst_Compliance::recordTimeKeepsOffset()
{
    // 14:30 local at +02:00: withLocalOffset keeps the wall-clock time 14:30 with a fixed offset
    // of 7200. In UTC that is 12:30 on the same day.
    const QDateTime local(QDate(2024, 6, 12), QTime(14, 30), Qt::LocalTime);
    QCOMPARE(local.offsetFromUtc(), TEST_ZONE_OFFSET);

    const QDateTime stamped = QAuditTrail::withLocalOffset(local);
    QCOMPARE(stamped.timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(stamped.offsetFromUtc(), TEST_ZONE_OFFSET);
    QCOMPARE(stamped.time(), QTime(14, 30));
    QCOMPARE(stamped.toUTC().time(), QTime(12, 30));
    QCOMPARE(stamped.toUTC().date(), QDate(2024, 6, 12));
}

void tst_Compliance::identityRemovalNeverRemovesSignature()
{
    QAuditTrail trail;
    FakeAuditable rename(QStringLiteral("rename"));
    FakeAuditable regroup(QStringLiteral("regroup"));
    trail.logMessage(&rename);
    trail.logMessage(signature(QStringLiteral("reviewer")));
    trail.logMessage(&regroup);

    QSignalSpy changed(&trail, &QAuditTrail::auditTrailChanged);
    // The rename record is removed even though two newer records follow it. The signature is never
    // taken. One signal is emitted.
    QVERIFY(trail.removeLastMessageFrom(&rename));
    QCOMPARE(entities(trail), QStringList({"signature reviewer", "regroup"}));
    QCOMPARE(changed.count(), 1);

    // Nothing left from that command: nothing removed, nothing announced.
    QVERIFY(!trail.removeLastMessageFrom(&rename));
    // The second call finds nothing, so the signal count stays at 1.
    QCOMPARE(changed.count(), 1);

    QVERIFY(trail.removeLastMessageFrom(&regroup));
    // After regroup's record is gone, a second removal for it fails. Only the signature remains,
    // and only two signals were emitted in all.
    QVERIFY(!trail.removeLastMessageFrom(&regroup));
    QCOMPARE(entities(trail), QStringList({"signature reviewer"}));
    QCOMPARE(changed.count(), 2);
}

void tst_Compliance::identityRemovalForgetsReusedAddress()
{
    // A command logs again only after its record was removed, so a second
    // record under the same address means the first came from a command that
    // died and whose address was reused. Only the newest one is that of the
    // living command.
    QAuditTrail trail;
    FakeAuditable command(QStringLiteral("command"));
    trail.logMessage(&command);
    trail.logMessage(&command);
    // Both records carry the same address. Removal takes the newer one and stops tracking the
    // older, so the second call fails while one "command" row stays.
    QVERIFY(trail.removeLastMessageFrom(&command));
    QVERIFY(!trail.removeLastMessageFrom(&command));
    QCOMPARE(entities(trail), QStringList({"command"}));
}

void tst_Compliance::loginUserNameField_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("locked");

    // A null name leaves the user field editable. Any non-null name, even an empty one, locks it.
    QTest::newRow("null-name-at-start-up") << QString() << false;
    QTest::newRow("given-name-at-lock") << QStringLiteral("alice") << true;
    QTest::newRow("empty-but-not-null") << QStringLiteral("") << true;
}

void tst_Compliance::loginUserNameField()
{
    QFETCH(QString, given);
    QFETCH(bool, locked);

    QLoginDialog dialog(given);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    QCOMPARE(child<QLineEdit>(&dialog, "usernameLineEdit")->text(), given.isNull() ? QString() : given);
    QCOMPARE(child<QLineEdit>(&dialog, "usernameLineEdit")->isEnabled(), !locked);
    QVERIFY(child<QLineEdit>(&dialog, "passwordLineEdit")->isEnabled());
    QCOMPARE(child<QLineEdit>(&dialog, "passwordLineEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QLineEdit>(&dialog, "urlLineEdit")->isEnabled());
    // success() is false until a login is accepted.
    QVERIFY(!dialog.success());
}

void tst_Compliance::loginRefusedThenAccepted()
{
    ConnectionPolicy policy;
    // Preset directly, so no "url" event is logged. setSecurityPolicy makes the dialog read this
    // value.
    policy.m_connection = QStringLiteral("https://auth.example/one");
    QLoginDialog dialog;
    dialog.setSecurityPolicy(&policy);
    QCOMPARE(dialog.connectionString(), QStringLiteral("https://auth.example/one"));
    // Editing the URL in the dialog updates its field only. The policy hears of it at the next OK.
    dialog.setConnectionString(QStringLiteral("https://auth.example/two"));
    QCOMPARE(child<QLineEdit>(&dialog, "urlLineEdit")->text(), QStringLiteral("https://auth.example/two"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *invalid = child<QLabel>(&dialog, "m_invalidLabel");
    QVERIFY(!invalid->isVisible());
    // The error text is fixed in advance but hidden until a login is refused.
    QCOMPARE(invalid->text(), QStringLiteral("Incorrect user name or password!"));

    QTest::keyClicks(child<QLineEdit>(&dialog, "usernameLineEdit"), QStringLiteral("bob"));
    QTest::keyClicks(child<QLineEdit>(&dialog, "passwordLineEdit"), QStringLiteral("wrong"));
    policy.setLoginResult(false);
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // A refused login keeps the dialog open, shows the error and keeps the typed password.
    QVERIFY(dialog.isVisible());
    QVERIFY(invalid->isVisible());
    QVERIFY(!dialog.success());
    QCOMPARE(child<QLineEdit>(&dialog, "passwordLineEdit")->text(), QStringLiteral("wrong"));

    // A second refusal: still open, still no attempt count.
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // A second refusal still leaves the dialog open.
    QVERIFY(dialog.isVisible());

    policy.setLoginResult(true);
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.success());

    const QString url = QStringLiteral("url https://auth.example/two");
    // Each press of OK first passes the edited URL and then logs in, giving three pairs. The last
    // attempt still carries "wrong" because the password field is never cleared.
    QCOMPARE(policy.m_events, QStringList({url, "login bob", url, "login bob", url, "login bob"}));
    QCOMPARE(policy.loginAttempts().size(), 3);
    QCOMPARE(policy.loginAttempts().constLast().password, QStringLiteral("wrong"));
}

void tst_Compliance::loginCloseRejects()
{
    TestSupport::FakeSecurityPolicy policy;
    policy.setLoginResult(true);
    QLoginDialog dialog(QStringLiteral("alice"));
    dialog.setSecurityPolicy(&policy);
    dialog.show();
    // Close rejects the dialog without a single login call, even though the policy would accept.
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Close), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(policy.loginCalls(), 0);
    QVERIFY(!dialog.success());
}

void tst_Compliance::signingRecordsSignature_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("savesBeforeSigning");

    // A modified test is saved once before it is signed, a clean one is not. Both are saved once
    // after the signature is added.
    QTest::newRow("modified-test-saved-first") << true << 1;
    QTest::newRow("clean-test-not-saved-first") << false << 0;
}

void tst_Compliance::signingRecordsSignature()
{
    QFETCH(bool, modified);
    QFETCH(int, savesBeforeSigning);

    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<TestSupport::FakeSecurityPolicy> policy = environment.policy();
    // The middle name is empty on purpose, and the label must show two blanks for it.
    policy->setNames(QStringLiteral("Ada"), QString(), QStringLiteral("Lovelace"));
    policy->setUsername(QStringLiteral("ada"));
    policy->setComputerName(QStringLiteral("lab-7"));
    policy->setSignFileResult(true);
    // The fake answers its save dialog with this URL, so the test gets a file name when first
    // saved.
    policy->setSaveFileAnswer(QUrl::fromLocalFile(environment.folder() + QStringLiteral("/signed.quorin")));

    const QSharedPointer<CTest> test = TestSupport::buildFullTest(environment);
    QVERIFY(test->undoStack()->count() > 0);
    // For the clean row the test is saved first, so no unsaved changes remain before signing.
    if (!modified) {
        QVERIFY(test->save());
        QVERIFY(!test->hasUnsavedChanges());
    }
    const int savesBefore = policy->saveCalls();
    const QList<CAuditMessage> before = test->auditTrail()->messages();

    QSignFileDialog dialog(test);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sign File"));
    // An empty middle name leaves two blanks.
    QCOMPARE(child<QLabel>(&dialog, "m_yourNameLabel")->text(), QStringLiteral("Ada  Lovelace"));
    // The name comes from the login: shown as text, never as markup.
    QCOMPARE(child<QLabel>(&dialog, "m_yourNameLabel")->textFormat(), Qt::PlainText);
    auto *reasons = child<QComboBox>(&dialog, "m_reasonForSigningComboBox");
    // The reason list starts on "Reviewed". The test switches it to "Approved", which must reach
    // signFile and the record.
    QCOMPARE(reasons->currentText(), QStringLiteral("Reviewed"));
    reasons->setCurrentIndex(reasons->findText(QStringLiteral("Approved")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(child<QLineEdit>(&dialog, "m_reEnterPasswordLineEdit"), QStringLiteral("s3cret"));
    // One second earlier than now, so a stamp taken during the click is never found to come before
    // it.
    const QDateTime signingStarted = QDateTime::currentDateTime().addSecs(-1);
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(policy->signFileCalls(), 1);
    const auto request = policy->signRequests().constFirst();
    QCOMPARE(request.username, QStringLiteral("ada"));
    QCOMPARE(request.password, QStringLiteral("s3cret"));
    QCOMPARE(request.testName, test->name());
    QCOMPARE(request.reason, QStringLiteral("Approved"));
    // Saves made by signing equal savesBeforeSigning plus one: two for the modified row, one for
    // the clean row.
    QCOMPARE(policy->saveCalls() - savesBefore, savesBeforeSigning + 1);

    // After signing, the undo history is emptied and clean, and nothing is left unsaved.
    QCOMPARE(test->undoStack()->count(), 0);
    QVERIFY(test->undoStack()->isClean());
    QVERIFY(!test->hasUnsavedChanges());

    const QList<CAuditMessage> after = test->auditTrail()->messages();
    QCOMPARE(after.size(), before.size() + 1);
    // Earlier records stay in place and in order. Only the signature is added at the end.
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i).description(), before.at(i).description());
    const CAuditMessage signature = after.constLast();
    QVERIFY(signature.hasSignature());
    // The description is "Approved by " plus the full name with its two blanks. Before and after
    // are "---", the entity is empty, and user and host come from the policy.
    QCOMPARE(signature.description(), QStringLiteral("Approved by Ada  Lovelace"));
    QCOMPARE(signature.before(), QVariant(QStringLiteral("---")));
    QCOMPARE(signature.after(), QVariant(QStringLiteral("---")));
    QVERIFY(signature.entity().isEmpty());
    QCOMPARE(signature.userId(), QStringLiteral("ada"));
    QCOMPARE(signature.hostName(), QStringLiteral("lab-7"));
    QCOMPARE(signature.time().timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(signature.time().offsetFromUtc(), TEST_ZONE_OFFSET);
    QVERIFY(signature.time() >= signingStarted);

    // The fake policy now holds a file under the test's file name.
    QVERIFY(policy->hasFile(test->fileName()));
}

void tst_Compliance::signingRefused()
{
    // The no-security policy refuses every signature; its names are empty.
    TestSupport::TestEnvironment environment;
    // The no-security policy refuses every signFile call, and its empty names make the label two
    // blanks.
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<CTest> test = environment.makeTest(false, QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy));
    const int records = test->auditTrail()->messages().size();

    QSignFileDialog dialog(test);
    QCOMPARE(child<QLabel>(&dialog, "m_yourNameLabel")->text(), QStringLiteral("  "));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *invalid = child<QLabel>(&dialog, "m_invalidPassLabel");
    QVERIFY(!invalid->isVisible());
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(invalid->isVisible());
    QCOMPARE(invalid->text(), QStringLiteral("Invalid password!"));
    // After a refusal the button box stays enabled so the user can try again, and the trail gains
    // no record.
    QVERIFY(child<QDialogButtonBox>(&dialog, "buttonBox")->isEnabled());
    QCOMPARE(test->auditTrail()->messages().size(), records);
}

void tst_Compliance::signingFirstSaveFails()
{
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<TestSupport::FakeSecurityPolicy> policy = environment.policy();
    policy->setSignFileResult(true);
    policy->setSaveFileAnswer(QUrl::fromLocalFile(environment.folder() + QStringLiteral("/refused.quorin")));
    const QSharedPointer<CTest> test = TestSupport::buildFullTest(environment);
    QVERIFY(test->hasUnsavedChanges());
    const QList<CAuditMessage> before = test->auditTrail()->messages();
    const int undoCount = test->undoStack()->count();

    // The save before signing fails, so the dialog rejects without ever calling signFile. The
    // trail, the undo history and the unsaved state all stay as they were.
    policy->setSaveFails(true);
    QSignFileDialog dialog(test);
    dialog.show();
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(policy->signFileCalls(), 0);
    QCOMPARE(test->auditTrail()->messages().size(), before.size());
    QCOMPARE(test->undoStack()->count(), undoCount);
    QVERIFY(test->hasUnsavedChanges());
}

void tst_Compliance::signingSecondSaveFails()
{
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<TestSupport::FakeSecurityPolicy> policy = environment.policy();
    policy->setSignFileResult(true);
    policy->setSaveFileAnswer(QUrl::fromLocalFile(environment.folder() + QStringLiteral("/later.quorin")));
    const QSharedPointer<CTest> test = TestSupport::buildFullTest(environment);
    QVERIFY(test->save());
    const QByteArray savedBefore = policy->file(test->fileName());
    const int records = test->auditTrail()->messages().size();

    // Here only the save after signing fails. A warning is shown and answered OK by the script.
    // The signature stays in the trail, the dialog is still accepted and the undo history is
    // emptied, but the stored file keeps its earlier bytes.
    policy->setSaveFails(true);
    TestSupport::ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    QSignFileDialog dialog(test);
    dialog.show();
    QTest::mouseClick(boxButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);

    QCOMPARE(prompts.messageTitles(), QStringList({"Problem Saving File"}));
    QCOMPARE(prompts.messageTexts(), QStringList({"There was a problem saving the file. Please select a new file "
                                                  "name, or close the open file and try again."}));
    QCOMPARE(prompts.requests().constFirst().icon, QMessageBox::Warning);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(test->auditTrail()->messages().size(), records + 1);
    QVERIFY(test->auditTrail()->messages().constLast().hasSignature());
    // Closing the test will ask to save the signature the file lacks.
    QVERIFY(test->hasUnsavedChanges());
    QCOMPARE(test->undoStack()->count(), 0);
    QCOMPARE(policy->file(test->fileName()), savedBefore);
}

void tst_Compliance::auditViewWithoutTest()
{
    QAuditTrailWidget widget;
    QAbstractItemModel *model = trailModel(widget);
    // The tester checks the model's consistency through every change and reports failures through
    // QtTest.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(headers(model),
             QStringList({"Signature", "Time", "User", "Computer", "Description", "Entity", "Before", "After"}));
    // The model gives no vertical header data.
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!child<QToolButton>(&widget, "m_signButton")->isEnabled());
    // UTC is the default. The local button's label appends the current zone abbreviation, which
    // the "t" format gives.
    QVERIFY(child<QRadioButton>(&widget, "m_utcTimeButton")->isChecked());
    const QString local = child<QRadioButton>(&widget, "m_localTimeButton")->text();
    QCOMPARE(local, QStringLiteral("Local Time (") + QDateTime::currentDateTime().toString(QStringLiteral("t"))
                        + QLatin1Char(')'));
    QVERIFY(!child<QToolButton>(&widget, "m_signButton")->icon().isNull());

    // A null test is accepted. The model stays empty, the invalid index gives no data, and signing
    // stays disabled.
    widget.setTest(QSharedPointer<CTest>());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!model->data(model->index(0, 0)).isValid());
    QVERIFY(!child<QToolButton>(&widget, "m_signButton")->isEnabled());
}

void tst_Compliance::auditViewRowsAndTimes()
{
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<CTest> test = environment.makeTest();
    // The record carries an explicit +02:00 offset, which the model must give back unchanged.
    const QDateTime madeAt(QDate(2024, 3, 2), QTime(14, 30), Qt::OffsetFromUTC, TEST_ZONE_OFFSET);
    CAuditMessage edit;
    edit.setTime(madeAt);
    edit.setUserId(QStringLiteral("tech"));
    edit.setHostName(QStringLiteral("bench-2"));
    edit.setDescription(QStringLiteral("Rename plate"));
    edit.setEntity(QStringLiteral("Plate 1"));
    edit.setBefore(QStringLiteral("Plate 1"));
    edit.setAfter(2.5);
    test->logMessage(edit);
    test->logMessage(signature(QStringLiteral("Reviewer")));

    QAuditTrailWidget widget;
    widget.setTest(test);
    QAbstractItemModel *model = trailModel(widget);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 2);
    // Row 0 is an unsigned edit: column 0 has no text and no icon. Row 1 is signed: "SIGNED" with
    // an icon, and only column 0 has a decoration.
    QCOMPARE(model->data(model->index(0, 0)).toString(), QString());
    QVERIFY(!model->data(model->index(0, 0), Qt::DecorationRole).isValid());
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("tech"));
    QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("bench-2"));
    QCOMPARE(model->data(model->index(0, 4)).toString(), QStringLiteral("Rename plate"));
    QCOMPARE(model->data(model->index(0, 5)).toString(), QStringLiteral("Plate 1"));
    // The after column gives back the raw double, not a formatted string.
    QCOMPARE(model->data(model->index(0, 7)), QVariant(2.5));
    // The model returns the stored QDateTime. The UTC or local formatting happens only in the
    // view's delegate.
    QCOMPARE(model->data(model->index(0, 1)).toDateTime(), madeAt);
    QCOMPARE(model->data(model->index(1, 0)).toString(), QStringLiteral("SIGNED"));
    const QVariant icon = model->data(model->index(1, 0), Qt::DecorationRole);
    QVERIFY(icon.canConvert<QIcon>() && !icon.value<QIcon>().isNull());
    QVERIFY(!model->data(model->index(1, 1), Qt::DecorationRole).isValid());
    QCOMPARE(model->data(model->index(1, 6), Qt::TextAlignmentRole), QVariant(int(Qt::AlignLeft | Qt::AlignTop)));
    // The table base's flags: selectable and enabled, never editable.
    const Qt::ItemFlags flags = model->flags(model->index(0, 4));
    // Cells can be selected but never edited.
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));

    // The record says 14:30 at +02:00: 12:30 in UTC, 14:30 in the zone the
    // test runs in.
    widget.show();
    // 14:30 at +02:00 shows as 12:30 under UTC and as 14:30 under local time, the test zone.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QString utc = QDateTime(QDate(2024, 3, 2), QTime(12, 30), Qt::UTC).toString(Qt::TextDate);
    const QString local = QDateTime(QDate(2024, 3, 2), QTime(14, 30), Qt::LocalTime).toString(Qt::TextDate);
    QCOMPARE(shownTime(widget, 0), utc);
    // Switching to local time unchecks the UTC button and changes only the delegate's text. The
    // last check confirms the stored record kept madeAt.
    QTest::mouseClick(child<QRadioButton>(&widget, "m_localTimeButton"), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!child<QRadioButton>(&widget, "m_utcTimeButton")->isChecked());
    QCOMPARE(shownTime(widget, 0), local);
    QTest::mouseClick(child<QRadioButton>(&widget, "m_utcTimeButton"), Qt::LeftButton, {}, QPoint(8, 8));
    QCOMPARE(shownTime(widget, 0), utc);
    QCOMPARE(test->auditTrail()->messages().constFirst().time(), madeAt);
}

void tst_Compliance::auditViewFollowsUndo()
{
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<CTest> test = TestSupport::buildFullTest(environment);
    QAuditTrailWidget widget;
    widget.setTest(test);
    QAbstractItemModel *model = trailModel(widget);
    const int rows = model->rowCount();
    QCOMPARE(rows, int(test->auditTrail()->messages().size()));
    QVERIFY(rows > 0);
    // The time of the last row, kept to compare after redo.
    const QDateTime lastTime = model->data(model->index(rows - 1, 1)).toDateTime();

    // Undo removes the last row from the view, and redo brings it back with a time no earlier than
    // before.
    test->undoStack()->undo();
    QCOMPARE(model->rowCount(), rows - 1);
    test->undoStack()->redo();
    QCOMPARE(model->rowCount(), rows);
    QVERIFY(model->data(model->index(rows - 1, 1)).toDateTime() >= lastTime);
}

void tst_Compliance::auditViewSignEnabled_data()
{
    QTest::addColumn<bool>("hasTest");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("enabled");

    // Without a test the button stays disabled even when the permission is granted. With a test,
    // the permission alone decides.
    QTest::newRow("null-test") << false << true << false;
    QTest::newRow("signing-refused") << true << false << false;
    QTest::newRow("signing-granted") << true << true << true;
}

void tst_Compliance::auditViewSignEnabled()
{
    QFETCH(bool, hasTest);
    QFETCH(bool, granted);
    QFETCH(bool, enabled);

    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    environment.policy()->setPermission(101, granted);
    QAuditTrailWidget widget;
    widget.setTest(hasTest ? environment.makeTest() : QSharedPointer<CTest>());
    QCOMPARE(child<QToolButton>(&widget, "m_signButton")->isEnabled(), enabled);
    // test() gives back what setTest received, including null.
    QCOMPARE(widget.test().isNull(), !hasTest);
}

void tst_Compliance::auditViewSignButton()
{
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<TestSupport::FakeSecurityPolicy> policy = environment.policy();
    policy->setSignFileResult(true);
    policy->setSaveFileAnswer(QUrl::fromLocalFile(environment.folder() + QStringLiteral("/viewed.quorin")));
    const QSharedPointer<CTest> test = environment.makeTest();
    QAuditTrailWidget widget;
    widget.setTest(test);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto *sign = child<QToolButton>(&widget, "m_signButton");
    QVERIFY(sign->isEnabled());

    TestSupport::ScriptedPrompts prompts;
    // answerExec runs this lambda in place of the dialog's exec: it types the password and presses
    // OK, so signing completes without user input.
    prompts.answerExec([](QDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("m_reEnterPasswordLineEdit")),
                         QStringLiteral("pw"));
        QTest::mouseClick(boxButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Exactly one signing dialog is opened and sign is called once. The model's only row becomes
    // the signature.
    QTest::mouseClick(sign, Qt::LeftButton);
    QCOMPARE(prompts.requests().size(), 1);
    QCOMPARE(prompts.requests().constFirst().dialogClass, QStringLiteral("QSignFileDialog"));
    QCOMPARE(policy->signFileCalls(), 1);
    QAbstractItemModel *model = trailModel(widget);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("SIGNED"));

    // Withdrawn after the test was set: the button asks again and opens
    // nothing (an unprepared dialog would fail the test).
    policy->setPermission(101, false);
    // The permission is withdrawn after setTest, so the button is still enabled. The click checks
    // again, opens no dialog, and the request count stays at 1.
    QTest::mouseClick(sign, Qt::LeftButton);
    QCOMPARE(prompts.requests().size(), 1);
}

void tst_Compliance::auditViewForgetsOldTest()
{
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    const QSharedPointer<CTest> first = environment.makeTest();
    const QSharedPointer<CTest> second = environment.makeTest();
    QAuditTrailWidget widget;
    // After the switch, the widget ignores the first test. Only the second test's new record
    // resets the model, once, and gives one row.
    widget.setTest(first);
    widget.setTest(second);
    QAbstractItemModel *model = trailModel(widget);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    first->logMessage(signature(QStringLiteral("Old")));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model->rowCount(), 0);

    second->logMessage(signature(QStringLiteral("New")));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model->rowCount(), 1);
}

int main(int argc, char *argv[])
{
    // Local time must be known before Qt reads it.
    qputenv("TZ", TEST_ZONE);
    // The TZ value set just before this line is already in place when QApplication starts.
    QApplication app(argc, argv);
    // Registers the resources that openFile reads through qrc and the view uses for its icons.
    initQuorinResources();
    tst_Compliance test;
    // Sets the source path for test data lookups. qExec then runs every private slot, with init
    // and cleanup around each one.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compliance.moc"
