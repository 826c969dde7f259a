#include "ConfigSignature.h"

#include "algpasscode.h"

#include "AtomicFileWriter.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>

#include <cstring>

namespace ConfigSignature {

bool readText(const QString &path, QString *text, QString *error)
{
    const auto fail = [error, &path](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    // Only a regular file, opened without waiting, no more than the bound:
    // the rules the program reads its outside files by.
    RegularFile::Outcome outcome = RegularFile::read(QFile::encodeName(path), MAX_FILE_BYTES);
    switch (outcome.status) {
    case RegularFile::Status::Read:
        break;
    case RegularFile::Status::NotRegular:
        return fail(QStringLiteral("not a regular file"));
    case RegularFile::Status::TooLarge:
        return fail(QStringLiteral("more than %1 bytes").arg(MAX_FILE_BYTES));
    case RegularFile::Status::Missing:
    case RegularFile::Status::NotOpened:
    case RegularFile::Status::ReadFailed:
        return fail(QString::fromLocal8Bit(std::strerror(outcome.error)));
    }
    // Text mode as a file would read it: Qt's own line-end translation.
    QBuffer buffer(&outcome.bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    *text = QString::fromUtf8(buffer.readAll());
    return true;
}

QString signaturePath(const QString &configPath)
{
    // Five characters go whatever the extension: stored signature files rely on it.
    return configPath.left(configPath.size() - 5) + QStringLiteral(".sig");
}

QString digestHex(const QString &configText)
{
    // The salted MD5 is an integrity check against accidental edits of the
    // configuration, not a security control: the salt ships inside both
    // libraries and the signing tool.
    const QByteArray utf8 = configText.toUtf8();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Stored signatures cover the first n bytes, n being the UTF-16 length;
    // the UTF-8 form is never shorter, so this is always in range.
    hash.addData(QByteArrayView(utf8.constData(), configText.size()));
    hash.addData(QByteArrayView(QUORIN_ALG_PASSCODE_TEXT));
    return QString::fromLatin1(hash.result().toHex());
}

bool signFile(const QString &configPath, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QString configText;
    QString reason;
    if (!readText(configPath, &configText, &reason))
        return fail(QStringLiteral("cannot read %1").arg(reason));
    if (configText.isEmpty())
        return fail(QStringLiteral("%1 is empty").arg(configPath));
    const QString sigPath = signaturePath(configPath);
    if (!AtomicFileWriter::writeFile(sigPath, digestHex(configText).toLatin1(), &reason))
        return fail(QStringLiteral("cannot write %1: %2").arg(sigPath, reason));
    return true;
}

} // namespace ConfigSignature
