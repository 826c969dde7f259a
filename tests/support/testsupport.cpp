#include "testsupport.h"

#include "algpasscode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <unistd.h>

namespace TestSupport {

bool fuzzyCompare(double actual, double expected, double relTol, double absTol, QString *message)
{
    if (std::isnan(expected) && std::isnan(actual))
        return true;
    const double diff = std::fabs(actual - expected);
    const bool ok = diff <= absTol || diff <= relTol * std::fabs(expected);
    if (!ok && message)
        *message = QStringLiteral("expected %1, actual %2, difference %3")
                       .arg(expected, 0, 'g', 17).arg(actual, 0, 'g', 17).arg(diff, 0, 'g', 6);
    return ok;
}

QString algsignPath()
{
    return QStringLiteral(QUORIN_ALGSIGN_PATH);
}

bool signConfig(const QString &configPath, QString *error)
{
    QProcess tool;
    tool.start(algsignPath(), {configPath});
    const bool ok = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0;
    if (!ok && error)
        *error = QStringLiteral("signing %1 failed: %2").arg(configPath, QString::fromLocal8Bit(tool.readAllStandardError()));
    return ok;
}

QString signedConfigCopy(const QString &fixturePath, const QTemporaryDir &dir, const QString &fileName,
                         QString *error)
{
    const QString name = fileName.isEmpty() ? QFileInfo(fixturePath).fileName() : fileName;
    const QString target = QDir(dir.path()).filePath(name);
    QFile::remove(target);
    if (!QFile::copy(fixturePath, target)) {
        if (error)
            *error = QStringLiteral("cannot copy %1 to %2").arg(fixturePath, target);
        return QString();
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return signConfig(target, error) ? target : QString();
}

QByteArray saltedMd5Hex(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(bytes);
    hash.addData(QByteArrayView(QUORIN_ALG_PASSCODE_TEXT));
    return hash.result().toHex();
}

StreamCapture::StreamCapture(FILE *stream)
    : m_stream(stream)
{
    std::fflush(m_stream);
    if (!m_file.open())
        return;
    m_savedFd = ::dup(::fileno(m_stream));
    ::dup2(m_file.handle(), ::fileno(m_stream));
}

StreamCapture::~StreamCapture()
{
    finish();
}

QByteArray StreamCapture::finish()
{
    if (m_savedFd < 0)
        return QByteArray();
    std::fflush(m_stream);
    ::dup2(m_savedFd, ::fileno(m_stream));
    ::close(m_savedFd);
    m_savedFd = -1;
    m_file.seek(0);
    return m_file.readAll();
}

} // namespace TestSupport
