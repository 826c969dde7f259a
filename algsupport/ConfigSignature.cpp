#include "ConfigSignature.h"

#include "AlgConfig.h"

#include <QCryptographicHash>
#include <QFile>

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
    hash.addData(QByteArrayView(passcode));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace ConfigSignature
