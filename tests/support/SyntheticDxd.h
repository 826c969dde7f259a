#pragma once

#include "CFileWellResult.h"
#include "CPlateData.h"
#include "SyntheticWell.h"

#include <QList>
#include <QString>
#include <QStringList>

class CTest;

namespace TestSupport {

// A synthetic instrument run: its template's plates and the wells scanned,
// plate by plate in each plate's well order.
struct SyntheticRunSpec
{
    // 1 to 4 plates.
    QList<CPlateData::PlateSize> plates{CPlateData::Plate96};
    // Written as the "PlateTypes: " line unless null.
    QString plateTypes = QStringLiteral("Standard 96");
    bool includeTemplate = true;
    // Further header lines, "Key: value".
    QStringList extraHeaderLines{QStringLiteral("SerialNumber: SN-SYN-1"), QStringLiteral("ExecutedBy: synthetic"),
                                 QStringLiteral("Description: Synthetic run")};
    // Records written; a count past the template's wells wraps to plate 0.
    int wells = 0;
    // Length and background of every well; one seed, one background, so that
    // only the event rate tells wells apart.
    double seconds = 0.25;
    double lambda = 0.5;
    quint64 seed = 7;
    // Record k gets eventRates[k % size] events per second.
    QList<double> eventRates{50.0, 100.0, 200.0, 400.0, 800.0, 1600.0, 3200.0, 6400.0};
};

// The test XML of a template with these plates: a standard series of eight
// levels in duplicate on the first plate, one unknown group per plate.
QString syntheticTemplateXml(const QList<CPlateData::PlateSize> &plates);
// The same template as a test (the caller owns it); needs a settings sandbox.
CTest *syntheticTemplateTest(const QList<CPlateData::PlateSize> &plates, bool isTemplate);

QStringList syntheticHeaderLines(const SyntheticRunSpec &spec);
// One record with the given well-scan bins and plausible instrument fields.
CFileWellResult syntheticRecord(int plate, int well, const QList<quint16> &bins, int recordIndex = 0);
QList<CFileWellResult> syntheticRecords(const SyntheticRunSpec &spec);

// Writes a raw-data file through the program's writer.
bool writeDxd(const QString &path, const QStringList &headerLines, const QList<CFileWellResult> &records,
              QString *error = nullptr);
bool writeSyntheticDxd(const QString &path, const SyntheticRunSpec &spec, QString *error = nullptr);

} // namespace TestSupport
