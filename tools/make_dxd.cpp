// Writes a synthetic instrument raw-data file (".dxd") to open by hand: a
// template of 1 to 4 plates (a standard series on the first plate, unknowns
// on each), its header lines and one record per well, the wells cycling
// through a rising series of event rates over one background.
#include "SettingsSandbox.h"
#include "SyntheticDxd.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a synthetic instrument raw-data file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The .dxd file to write."));
    const QCommandLineOption platesOption(QStringLiteral("plates"), QStringLiteral("Plates, 1 to 4 (default 1)."),
                                          QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Wells per plate, 96 or 384 (default 96)."),
                                        QStringLiteral("wells"), QStringLiteral("96"));
    const QCommandLineOption wellsOption(QStringLiteral("wells"),
                                         QStringLiteral("Records to write (default: every well of every plate)."),
                                         QStringLiteral("n"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Scan time of each well (default 1)."),
                                           QStringLiteral("s"), QStringLiteral("1"));
    parser.addOptions({platesOption, sizeOption, wellsOption, secondsOption});
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    bool platesOk = false;
    bool secondsOk = false;
    const int plates = parser.value(platesOption).toInt(&platesOk);
    const int size = parser.value(sizeOption).toInt();
    const double seconds = parser.value(secondsOption).toDouble(&secondsOk);
    if (positional.size() != 1 || !platesOk || plates < 1 || plates > 4 || (size != 96 && size != 384)
        || !secondsOk || seconds <= 0.0 || seconds > 60.0) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }

    // The template is built as a test, whose settings must not touch the
    // user's own.
    TestSupport::SettingsSandbox sandbox(QStringLiteral("Quorin make_dxd"), QStringLiteral("make_dxd"));
    TestSupport::SyntheticRunSpec spec;
    spec.plates = QList<CPlateData::PlateSize>(plates, size == 384 ? CPlateData::Plate384 : CPlateData::Plate96);
    spec.plateTypes = QStringList(plates, QStringLiteral("Standard %1").arg(size)).join(QLatin1Char(';'));
    spec.seconds = seconds;
    spec.wells = parser.isSet(wellsOption) ? parser.value(wellsOption).toInt() : plates * size;
    if (spec.wells < 0) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    QString error;
    if (!TestSupport::writeSyntheticDxd(positional.first(), spec, &error)) {
        std::fprintf(stderr, "make_dxd: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("make_dxd: wrote %d wells to %s\n", spec.wells, qPrintable(positional.first()));
    return 0;
}
