/*
 * Implements the scriptable policy by keeping every switch, scripted answer and record in plain
 * members that the overrides read back. Files go through one hash keyed by URL: setFile, saveFile
 * and copyFile write it, while file, hasFile, exists and openFile read it, unless m_readsDisk
 * hands exists, openFile and openFileError to the base policy. Chooser, login and signing calls
 * append to lists that the test inspects afterwards. Nothing here clears those records, so counts
 * run from construction.
 */
#include "FakeSecurityPolicy.h"

#include <QFile>

namespace TestSupport {

FakeSecurityPolicy::FakeSecurityPolicy() = default;

FakeSecurityPolicy::~FakeSecurityPolicy() = default;

void FakeSecurityPolicy::setFile(const QUrl &url, const QByteArray &bytes)
{
    // A second call for the same URL replaces its bytes, because QHash::insert keeps one value per
    // key.
    m_files.insert(url, bytes);
}

QByteArray FakeSecurityPolicy::file(const QUrl &url) const
{
    // A URL never stored answers an empty array, so a caller that must tell empty from absent asks
    // hasFile.
    return m_files.value(url);
}

bool FakeSecurityPolicy::hasFile(const QUrl &url) const
{
    return m_files.contains(url);
}

void FakeSecurityPolicy::setSaveFileAnswer(const QUrl &url)
{
    m_saveFileAnswer = url;
}

void FakeSecurityPolicy::queueSaveFileAnswer(const QUrl &url)
{
    // Queued answers are used in order, one per chooser call; only once the queue is empty does
    // the standing answer from setSaveFileAnswer apply.
    m_queuedSaveAnswers.append(url);
}

void FakeSecurityPolicy::setOpenFileAnswer(const QUrl &url)
{
    m_openFileAnswer = url;
}

void FakeSecurityPolicy::queueOpenFileAnswer(const QUrl &url)
{
    m_queuedOpenAnswers.append(url);
}

QList<FakeSecurityPolicy::DialogRequest> FakeSecurityPolicy::dialogRequests() const
{
    return m_dialogRequests;
}

void FakeSecurityPolicy::setDefaultSaveOpenUrl(const QUrl &url)
{
    m_defaultSaveOpenUrl = url;
    // The flag, not an empty URL, marks the default as set, so an empty URL can itself be scripted
    // as the default.
    m_hasDefaultSaveOpenUrl = true;
}

void FakeSecurityPolicy::setSaveFails(bool fails)
{
    m_saveFails = fails;
}

int FakeSecurityPolicy::saveCalls() const
{
    return m_saveCalls;
}

void FakeSecurityPolicy::setPermission(int permission, bool granted)
{
    // A per-code answer overrides the blanket one until setAllPermissions clears it; e.g.
    // setAllPermissions(false) then setPermission(3, true) grants only code 3.
    m_permissions.insert(permission, granted);
}

void FakeSecurityPolicy::setAllPermissions(bool granted)
{
    // Clearing the per-code map is needed, or earlier setPermission calls would still override the
    // new blanket answer.
    m_permissions.clear();
    m_allPermissions = granted;
}

void FakeSecurityPolicy::setLoginRequired(bool required)
{
    m_loginRequired = required;
}

void FakeSecurityPolicy::setAuditTrailRequired(bool required)
{
    m_auditTrailRequired = required;
}

void FakeSecurityPolicy::setLoginResult(bool accepted)
{
    m_loginResult = accepted;
}

void FakeSecurityPolicy::setLogoutResult(bool accepted)
{
    m_logoutResult = accepted;
}

int FakeSecurityPolicy::loginCalls() const
{
    // Counted from the recorded attempts, so loginCalls always equals loginAttempts().size().
    return int(m_loginAttempts.size());
}

int FakeSecurityPolicy::logoutCalls() const
{
    return m_logoutCalls;
}

QList<FakeSecurityPolicy::LoginAttempt> FakeSecurityPolicy::loginAttempts() const
{
    return m_loginAttempts;
}

void FakeSecurityPolicy::setSignFileResult(bool signedOk)
{
    m_signFileResult = signedOk;
}

int FakeSecurityPolicy::signFileCalls() const
{
    return int(m_signRequests.size());
}

QList<FakeSecurityPolicy::SignRequest> FakeSecurityPolicy::signRequests() const
{
    return m_signRequests;
}

void FakeSecurityPolicy::setUsername(const QString &username)
{
    m_username = username;
}

void FakeSecurityPolicy::setNames(const QString &firstname, const QString &middlename, const QString &lastname)
{
    m_firstname = firstname;
    m_middlename = middlename;
    m_lastname = lastname;
}

void FakeSecurityPolicy::setRole(const QString &role)
{
    m_role = role;
}

void FakeSecurityPolicy::setComputerName(const QString &computerName)
{
    m_computerName = computerName;
}

void FakeSecurityPolicy::setLockScreenTimeoutMinutes(int minutes)
{
    m_lockScreenTimeoutMinutes = minutes;
}

bool FakeSecurityPolicy::loginRequired()
{
    return m_loginRequired;
}

bool FakeSecurityPolicy::auditTrailRequired()
{
    return m_auditTrailRequired;
}

bool FakeSecurityPolicy::login(const QString &username, const QString &password)
{
    // Recorded before answering, so rejected attempts are counted and kept too.
    m_loginAttempts.append({username, password});
    return m_loginResult;
}

bool FakeSecurityPolicy::logout()
{
    ++m_logoutCalls;
    return m_logoutResult;
}

QString FakeSecurityPolicy::role() const
{
    return m_role;
}

QString FakeSecurityPolicy::username() const
{
    return m_username.isEmpty() ? CNoSecurityPolicy::username() : m_username;
}

bool FakeSecurityPolicy::hasPermission(int permission) const
{
    // Codes not set one by one take m_allPermissions, which starts true, so a fresh policy grants
    // every code.
    return m_permissions.value(permission, m_allPermissions);
}

QString FakeSecurityPolicy::firstname() const
{
    return m_firstname;
}

QString FakeSecurityPolicy::lastname() const
{
    return m_lastname;
}

QString FakeSecurityPolicy::middlename() const
{
    return m_middlename;
}

QString FakeSecurityPolicy::computerName() const
{
    return m_computerName;
}

int FakeSecurityPolicy::lockScreenTimeoutMinutes() const
{
    return m_lockScreenTimeoutMinutes;
}

bool FakeSecurityPolicy::exists(const QUrl &url)
{
    // In memory mode only stored URLs exist, whether stored by setFile or by a save that
    // succeeded.
    return m_readsDisk ? CNoSecurityPolicy::exists(url) : m_files.contains(url);
}

QUrl FakeSecurityPolicy::getSaveFileUrl(QWidget *, const QString &caption, const QUrl &dir, const QString &filter)
{
    m_dialogRequests.append({caption, dir, filter, Chooser::Save});
    // takeFirst consumes the queued answer; e.g. with queue [a, b] and standing answer c, three
    // calls answer a, b, then c.
    return m_queuedSaveAnswers.isEmpty() ? m_saveFileAnswer : m_queuedSaveAnswers.takeFirst();
}

QUrl FakeSecurityPolicy::getOpenFileUrl(QWidget *, const QString &caption, const QUrl &dir, const QString &filter)
{
    m_dialogRequests.append({caption, dir, filter, Chooser::Open});
    return m_queuedOpenAnswers.isEmpty() ? m_openFileAnswer : m_queuedOpenAnswers.takeFirst();
}

QUrl FakeSecurityPolicy::defaultSaveOpenUrl() const
{
    return m_hasDefaultSaveOpenUrl ? m_defaultSaveOpenUrl : CNoSecurityPolicy::defaultSaveOpenUrl();
}

bool FakeSecurityPolicy::saveFile(const QUrl &url, const QByteArray &content)
{
    // Counted before the failure check, so saveCalls includes refused saves.
    ++m_saveCalls;
    // A refused save stores nothing, leaving any earlier bytes for the URL in place.
    if (m_saveFails)
        return false;
    m_files.insert(url, content);
    return true;
}

bool FakeSecurityPolicy::copyFile(const QUrl &url, QFile *source)
{
    // A null source, or a closed one that cannot be opened for reading, fails without counting a
    // save; an already open file is read from its current position.
    if (!source || (!source->isOpen() && !source->open(QIODevice::ReadOnly)))
        return false;
    // Going through saveFile means copies are counted, can be made to fail and land in the same
    // map.
    return saveFile(url, source->readAll());
}

QByteArray FakeSecurityPolicy::openFile(const QUrl &url)
{
    return m_readsDisk ? CNoSecurityPolicy::openFile(url) : m_files.value(url);
}

QString FakeSecurityPolicy::openFileError() const
{
    return m_readsDisk ? CNoSecurityPolicy::openFileError() : QString();
}

void FakeSecurityPolicy::setReadsDisk(bool readsDisk)
{
    m_readsDisk = readsDisk;
}

bool FakeSecurityPolicy::signFile(const QString &username, const QString &password, const QString &testName,
                                  const QString &reason)
{
    // Every request is recorded and answered with the scripted result, false by default, whatever
    // the credentials.
    m_signRequests.append({username, password, testName, reason});
    return m_signFileResult;
}

} // namespace TestSupport
