#include "CAuditMessage.h"
#include "CNoSecurityPolicy.h"
#include "IAuditable.h"
#include "QAuditTrail.h"
#include "QuorinResources.h"
#include "SecurityPolicy.h"
#include "SettingsSandbox.h"

#include <QCoreApplication>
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
const int TEST_ZONE_OFFSET = 2 * 3600;

// Records in which order the trail asks for each value.
class FakeAuditable : public IAuditable
{
public:
    explicit FakeAuditable(const QString &entity)
        : m_entity(entity)
    {
    }

    QString entity() const override
    {
        m_calls << QStringLiteral("entity");
        return m_entity;
    }
    QString description() const override
    {
        m_calls << QStringLiteral("description");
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
        return 42;
    }

    QStringList calls() const { return m_calls; }

private:
    QString m_entity;
    mutable QStringList m_calls;
};

CAuditMessage signature(const QString &signer)
{
    CAuditMessage message;
    message.setHasSignature(true);
    message.setUserId(signer);
    message.setDescription(QStringLiteral("Approved by ") + signer);
    message.setTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::OffsetFromUTC, 3600));
    return message;
}

QStringList entities(const QAuditTrail &trail)
{
    QStringList result;
    const QList<CAuditMessage> messages = trail.messages();
    for (const CAuditMessage &message : messages)
        result << (message.hasSignature() ? QStringLiteral("signature ") + message.userId() : message.entity());
    return result;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets or clears an environment variable for one scope.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_previous(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        apply(value);
    }
    ~EnvironmentOverride() { apply(m_previous); }

private:
    void apply(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class tst_Compliance : public QObject
{
    Q_OBJECT

private slots:
    void init();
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

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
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
    for (int code : {100, 101, 102, 103, 104, 105, 0, -1, 9999})
        QVERIFY2(policy->hasPermission(code), qPrintable(QString::number(code)));
}

void tst_Compliance::username_data()
{
    QTest::addColumn<std::optional<QByteArray>>("usernameVar");
    QTest::addColumn<std::optional<QByteArray>>("userVar");
    QTest::addColumn<QString>("expected");

    const std::optional<QByteArray> unset;
    QTest::newRow("USERNAME set, UTF-8") << std::optional<QByteArray>("J\xc3\xbcrgen")
                                         << std::optional<QByteArray>("root") << QStringLiteral("J\u00fcrgen");
    QTest::newRow("USERNAME unset, USER set") << unset << std::optional<QByteArray>("analyst") << "analyst";
    QTest::newRow("USERNAME empty, USER set")
        << std::optional<QByteArray>("") << std::optional<QByteArray>("analyst") << "analyst";
    QTest::newRow("both unset") << unset << unset << "";
    QTest::newRow("both empty") << std::optional<QByteArray>("") << std::optional<QByteArray>("") << "";
}

void tst_Compliance::username()
{
    QFETCH(std::optional<QByteArray>, usernameVar);
    QFETCH(std::optional<QByteArray>, userVar);
    QFETCH(QString, expected);

    const EnvironmentOverride username("USERNAME", usernameVar);
    const EnvironmentOverride user("USER", userVar);
    const CNoSecurityPolicy policy;
    QCOMPARE(policy.username(), expected);
}

void tst_Compliance::postAuditMessage()
{
    CNoSecurityPolicy policy;
    QTest::ignoreMessage(QtInfoMsg, R"("Plate renamed"  (source:  "plate list"  before:  "P1"  after:  "P2" ))");
    QVERIFY(policy.postAuditMessage(QStringLiteral("Plate renamed"), QStringLiteral("plate list"),
                                    QStringLiteral("P1"), QStringLiteral("P2")));
}

void tst_Compliance::exists_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("exists");

    QVERIFY(writeFile(m_files.path() + "/present.txt", "x"));
    QTest::newRow("existing folder") << QUrl::fromLocalFile(m_files.path()) << true;
    QTest::newRow("existing file") << QUrl::fromLocalFile(m_files.path() + "/present.txt") << true;
    QTest::newRow("missing file") << QUrl::fromLocalFile(m_files.path() + "/absent.txt") << false;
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

    const QByteArray flag = readFile(QStringLiteral(":/resources/icons8-flag-2-48.png"));
    QVERIFY(flag.startsWith("\x89PNG"));
    QVERIFY(writeFile(m_files.path() + "/data #1.csv", "a,b\n1,2\n"));

    QTest::newRow("local file") << QUrl::fromLocalFile(m_files.path() + "/data #1.csv") << QByteArray("a,b\n1,2\n");
    QTest::newRow("missing file") << QUrl::fromLocalFile(m_files.path() + "/absent.csv") << QByteArray();
    QTest::newRow("folder") << QUrl::fromLocalFile(m_files.path()) << QByteArray();
    QTest::newRow("qrc scheme maps to the resource")
        << QUrl(QStringLiteral("qrc:/resources/icons8-flag-2-48.png")) << flag;
    // QUrl lowercases every scheme it parses, so "QRC:" is the same URL.
    QTest::newRow("capital scheme is parsed as qrc")
        << QUrl(QStringLiteral("QRC:/resources/icons8-flag-2-48.png")) << flag;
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

void tst_Compliance::saveFileIntoMissingFolder()
{
    CNoSecurityPolicy policy;
    const QString folder = m_files.path() + "/missing";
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

    QVERIFY(!policy.copyFile(QUrl::fromLocalFile(targetPath), &source));
    QCOMPARE(readFile(targetPath), QByteArray("target"));

    const QString freshPath = m_files.path() + "/fresh.csv";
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
    QVERIFY(file != nullptr);
    const std::unique_ptr<QFile> owned(file);
    QCOMPARE(file->parent(), nullptr);
    QVERIFY(!file->isOpen());
    QCOMPARE(file->fileName(), path);
    QVERIFY(policy.children().isEmpty());
    QVERIFY(file->open(QIODevice::ReadOnly));
    QCOMPARE(file->readAll(), QByteArray("raw"));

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

    const QDateTime before = QDateTime::currentDateTimeUtc();
    trail.logMessage(&edit);
    const QDateTime after = QDateTime::currentDateTimeUtc();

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
    QCOMPARE(record.time().timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(record.time().offsetFromUtc(), TEST_ZONE_OFFSET);
    QVERIFY(record.time() >= before.addMSecs(-1) && record.time() <= after.addMSecs(1));

    // Empty names, as the no-security policy gives for the computer, stay
    // empty; the enabled flag changes nothing.
    QAuditTrail unnamed;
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
    trail.removeLastMessage();
    QVERIFY(!trail.removeLastMessageFrom(&edit));
    QCOMPARE(changed.count(), 0);
    QVERIFY(trail.messages().isEmpty());
}

void tst_Compliance::lastModifiedFallbacks()
{
    QAuditTrail trail;
    trail.setUsername(QStringLiteral("analyst"));
    QCOMPARE(trail.lastModifiedBy(), QStringLiteral("analyst"));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime now = trail.lastModifiedOn();
    QCOMPARE(now.offsetFromUtc(), TEST_ZONE_OFFSET);
    QVERIFY(now >= before.addMSecs(-1) && now <= QDateTime::currentDateTimeUtc().addMSecs(1));

    const CAuditMessage stored = signature(QStringLiteral("reviewer"));
    trail.logMessage(stored);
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
    const QDateTime thirdTime = trail.messages().last().time();

    QSignalSpy changed(&trail, &QAuditTrail::auditTrailChanged);
    trail.removeLastMessage();
    QCOMPARE(entities(trail), QStringList({"first", "second"}));
    QTest::qWait(2);
    trail.logMessage(&third);
    QCOMPARE(entities(trail), QStringList({"first", "second", "third"}));
    QVERIFY(trail.messages().last().time() > thirdTime);
    QCOMPARE(changed.count(), 2);
}

void tst_Compliance::recordTimeKeepsOffset()
{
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
    QVERIFY(trail.removeLastMessageFrom(&rename));
    QCOMPARE(entities(trail), QStringList({"signature reviewer", "regroup"}));
    QCOMPARE(changed.count(), 1);

    // Nothing left from that command: nothing removed, nothing announced.
    QVERIFY(!trail.removeLastMessageFrom(&rename));
    QCOMPARE(changed.count(), 1);

    QVERIFY(trail.removeLastMessageFrom(&regroup));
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
    QVERIFY(trail.removeLastMessageFrom(&command));
    QVERIFY(!trail.removeLastMessageFrom(&command));
    QCOMPARE(entities(trail), QStringList({"command"}));
}

int main(int argc, char *argv[])
{
    // Local time must be known before Qt reads it.
    qputenv("TZ", TEST_ZONE);
    QCoreApplication app(argc, argv);
    initQuorinResources();
    tst_Compliance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compliance.moc"
