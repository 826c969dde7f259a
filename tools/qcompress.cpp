// Writes a file in Qt's qCompress form (a four-byte big-endian length of the
// uncompressed data, then a zlib stream): how the instrument stores its
// templates, so the built-in ones are kept readable in the sources and
// compressed at build time.

#include "AtomicFileWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qcompress INPUT OUTPUT\n");
        return 2;
    }

    QFile input(args.at(1));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qcompress: cannot read %s: %s\n", args.at(1).toLocal8Bit().constData(),
                     input.errorString().toLocal8Bit().constData());
        return 1;
    }
    const QByteArray packed = qCompress(input.readAll(), 9);

    QString reason;
    if (!AtomicFileWriter::writeFile(args.at(2), packed, &reason)) {
        std::fprintf(stderr, "qcompress: cannot write %s: %s\n", args.at(2).toLocal8Bit().constData(),
                     reason.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
