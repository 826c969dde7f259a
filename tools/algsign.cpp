// Writes the signature file of an algorithm configuration: the configuration
// path less its last five characters, plus ".sig", holding exactly 32
// lower-case hex digits and no line end.

#include "ConfigSignature.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: algsign CONFIG\n");
        return 2;
    }

    const QString configPath = args.at(1);
    QString configText;
    if (!ConfigSignature::readText(configPath, &configText)) {
        std::fprintf(stderr, "algsign: cannot read %s\n", configPath.toLocal8Bit().constData());
        return 1;
    }
    if (configText.isEmpty()) {
        std::fprintf(stderr, "algsign: %s is empty\n", configPath.toLocal8Bit().constData());
        return 1;
    }

    const QString sigPath = ConfigSignature::signaturePath(configPath);
    QSaveFile sig(sigPath);
    if (!sig.open(QIODevice::WriteOnly)
        || sig.write(ConfigSignature::digestHex(configText).toLatin1()) != 32
        || !sig.commit()) {
        std::fprintf(stderr, "algsign: cannot write %s: %s\n", sigPath.toLocal8Bit().constData(),
                     sig.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
