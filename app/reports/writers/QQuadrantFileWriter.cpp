/*
 * Writes plate well responses as delimited text grids, one file per plate and quadrant, and hands
 * each file's bytes to the security policy to save. writeAll calls writeQuad for the four
 * quadrants. writeQuad walks the plates, builds each file name with fileUrl, fills the rows from
 * valuesForQuad and saves them. The locale, extension and separator given at construction shape
 * every file.
 */
#include "QQuadrantFileWriter.h"

#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "SecurityPolicy.h"

#include <QBuffer>
#include <QDebug>
#include <QTextStream>
#include <QUrl>

namespace {

// Each grid holds at most 8 rows of 12 values, as in a 96-well layout.
constexpr int GRID_ROWS = 8;
constexpr int GRID_COLUMNS = 12;
// Every file reads responses for this analyte id only.
constexpr int ANALYTE_ID = 1;

// A file name never carries a path: separators in the plate's name (or the
// prefix) become underscores.
QString cleanedFileName(QString name)
{
    // For example, plate "A/B\C" becomes "A_B_C", so the name cannot add directory levels to the
    // path.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

} // namespace

// Number texts use the given locale, so the decimal mark follows it. The extension is used without
// a leading dot.
QQuadrantFileWriter::QQuadrantFileWriter(QSharedPointer<CTest> test, QSharedPointer<SecurityPolicy> policy,
                                         QString extension, QString separator, const QLocale &locale,
                                         QObject *parent)
    : QObject(parent)
    , m_locale(locale)
    , m_extension(std::move(extension))
    , m_separator(std::move(separator))
    , m_test(std::move(test))
    , m_policy(std::move(policy))
{
    // A thousands separator would split a value in two wherever it equals
    // the field separator, and no reader of the grids expects one.
    m_locale.setNumberOptions(m_locale.numberOptions() | QLocale::OmitGroupSeparator);
}

QQuadrantFileWriter::~QQuadrantFileWriter() = default;

// The Output argument is not used, so both values give identical rows.
QList<QStringList> QQuadrantFileWriter::valuesForQuad(const CPlateData &plate,
                                                      const CWellLocation::LocationType &type, Output) const
{
    const QList<CWellLocation> locations = plate.locations(type);
    QList<QStringList> rows;
    qsizetype next = 0;
    // Wells are placed in the order the location list gives them. When the list runs out, the
    // current row ends short and no further rows are made.
    for (int r = 0; r < GRID_ROWS && next < locations.size(); ++r) {
        QStringList row;
        for (int c = 0; c < GRID_COLUMNS && next < locations.size(); ++c, ++next) {
            const double response = plate.wellAt(locations.at(next)).response(ANALYTE_ID);
            // With 'f' and a precision of 6, a response of 1234.5 is written as "1234.500000" in
            // an English locale, with no group separator.
            row.append(m_locale.toString(response, 'f', 6));
        }
        rows.append(row);
    }
    return rows;
}

// For prefix "Run", plate "P1" and extension "txt", the name is "Run_P1_Q" plus the quadrant
// enum's integer value plus ".txt". The whole name, prefix included, is cleaned of separators.
QUrl QQuadrantFileWriter::fileUrl(const QUrl &outputDir, const QString &filePrefix, const QString &plateName,
                                  const CWellLocation::LocationType &type) const
{
    const QString name = cleanedFileName(filePrefix + QLatin1Char('_') + plateName + QLatin1String("_Q")
                                         + QString::number(int(type)) + QLatin1Char('.') + m_extension);
    // With no separator left, only "." and ".." could climb out of the folder.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QUrl();
    // A slash is added only when the path has none at the end, so "/out" and "/out/" give the same
    // file path, and an empty path leaves the name alone.
    QString folder = outputDir.path();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString target = folder + name;
    // The file URL starts as a copy of outputDir, so scheme, host and query are kept and only the
    // path is replaced.
    QUrl url = outputDir;
    url.setPath(target);
    return url;
}

bool QQuadrantFileWriter::writeAll(const QUrl &outputDir, const QString &filePrefix)
{
    bool ok = true;
    // writeQuad is called before ok is read, so one failed quadrant never stops the later
    // quadrants from being written.
    for (const auto type : {CWellLocation::Quad1, CWellLocation::Quad2, CWellLocation::Quad3, CWellLocation::Quad4})
        ok = writeQuad(outputDir, filePrefix, type, Primary) && ok;
    return ok;
}

bool QQuadrantFileWriter::writeQuad(const QUrl &outputDir, const QString &filePrefix,
                                    const CWellLocation::LocationType &type, Output output)
{
    // Without a test or a policy, no plate is tried and the call fails.
    if (!m_test || !m_policy) {
        qWarning() << "Quadrant files not written: no test or no security policy";
        return false;
    }
    bool ok = true;
    const QList<CPlateData> plates = m_test->plateList()->values();
    for (const CPlateData &plate : plates) {
        // A 96-well plate is written only for Quad1, so it gives one file, and the other quadrant
        // calls skip it.
        if (plate.plateSize() == CPlateData::Plate96 && type != CWellLocation::Quad1)
            continue;
        const QUrl url = fileUrl(outputDir, filePrefix, plate.name(), type);
        if (url.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Quadrant file of plate \"%1\" not written: its name leads "
                                                   "outside the folder %2")
                                        .arg(plate.name(), outputDir.toDisplayString());
            ok = false;
            continue;
        }

        // The stream and buffer are scoped so that everything is flushed and closed before the
        // bytes are handed to saveFile.
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            // In Text mode, each '\n' is written as the platform's line ending, for example "\r\n"
            // on Windows.
            buffer.open(QIODevice::WriteOnly | QIODevice::Text);
            QTextStream stream(&buffer);
            for (const QStringList &row : valuesForQuad(plate, type, output))
                stream << row.join(m_separator) << '\n';
            stream.flush();
        }
        // A failed save is logged with the policy's reason when it gives one. The loop then goes
        // on to the other plates.
        if (!m_policy->saveFile(url, bytes)) {
            const QString reason = m_policy->saveFileError();
            qWarning().noquote() << QStringLiteral("Could not write quadrant file %1%2")
                                        .arg(url.toDisplayString(),
                                             reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
            ok = false;
        }
    }
    return ok;
}
