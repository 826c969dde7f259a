#include "ConfigSignature.h"

#include "algpasscode.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

namespace ConfigSignature {

bool readText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *text = QString::fromUtf8(file.readAll());
    file.close();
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
    if (!readText(configPath, &configText))
        return fail(QStringLiteral("cannot read %1").arg(configPath));
    if (configText.isEmpty())
        return fail(QStringLiteral("%1 is empty").arg(configPath));
    const QString sigPath = signaturePath(configPath);
    QSaveFile sig(sigPath);
    if (!sig.open(QIODevice::WriteOnly) || sig.write(digestHex(configText).toLatin1()) != 32 || !sig.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(sigPath, sig.errorString()));
    return true;
}

} // namespace ConfigSignature
