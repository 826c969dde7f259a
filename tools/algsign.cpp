// Writes the signature file of an algorithm configuration: the configuration
// path less its last five characters, plus ".sig", holding exactly 32
// lower-case hex digits and no line end.

#include "ConfigSignature.h"

#include <QCoreApplication>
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

    QString error;
    if (!ConfigSignature::signFile(args.at(1), &error)) {
        std::fprintf(stderr, "algsign: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
