/*
 * Reads two instrument result formats into parallel per-column lists and hands them back filtered
 * by experiment type. DoTxtResParse takes a version line, a tab-separated header and data rows.
 * DoVordaneCSVParse finds the comma-separated standards block and keeps only its expected amounts
 * and responses. Both parses append to the member lists without clearing them, so a second parse
 * adds its rows after the first; only m_header is replaced. The getters pair rows by index across
 * lists, cut to the shortest list, and countLevels groups the resulting amounts into replicate
 * counts.
 */
#include "TXTResFile.h"

#include "LegacyReaderOutput.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Line ends stay in the last cell, as the files were always read.
QString readLine(QFile &file, bool &atEnd)
{
    // QFile::readLine keeps the newline, so a blank line is "\n" and not empty: only the end of
    // the file or a read failure sets atEnd.
    const QByteArray line = file.readLine();
    atEnd = line.isEmpty();
    return QString::fromUtf8(line);
}

QStringList tabCells(const QString &line)
{
    static const QRegularExpression tabs(QStringLiteral("\t+"));
    // A run of tabs counts as one separator and empty cells are dropped, so two tabs in a row
    // still separate just two cells.
    return line.split(tabs, Qt::SkipEmptyParts);
}

double toNumber(const QString &cell)
{
    bool ok = false;
    const double value = cell.trimmed().toDouble(&ok);
    // A cell that does not parse, such as text or an empty cell, becomes 0.0 rather than failing
    // the row.
    return ok ? value : 0.0;
}

short toRunId(const QString &cell)
{
    bool ok = false;
    const short value = cell.trimmed().toShort(&ok);
    // A value outside the short range, such as 40000, also fails the parse and yields 0.
    return ok ? value : 0;
}

void writeFailure(const char *text, const QFile &file)
{
    legacyWriteLine(QString::fromLatin1(text) + file.fileName());
}

// Replicate levels: runs of equal amounts among the rows taken (a NaN amount
// never equals). False when a level does not fit the 8-bit count.
bool countLevels(const QList<double> &amounts, QList<unsigned char> &counts)
{
    counts.clear();
    if (amounts.isEmpty())
        return true;
    QList<int> levels;
    double reference = amounts.first();
    int count = 0;
    // Example: amounts 1, 1, 2, 2, 2, 1 give levels 2, 3, 1; the last 1 starts a new level because
    // only neighbouring rows are compared.
    for (double amount : amounts) {
        if (count > 0 && !(amount == reference)) {
            levels.append(count);
            reference = amount;
            count = 0;
        }
        ++count;
    }
    levels.append(count);
    for (int level : levels) {
        if (level > 255) {
            legacyWriteLine(QByteArrayLiteral("Failed: replicate level of more than 255 samples"));
            // On failure counts keeps the levels appended before the oversized one.
            return false;
        }
        counts.append(static_cast<unsigned char>(level));
    }
    return true;
}

} // namespace

TXTResFile::~TXTResFile() = default;

bool TXTResFile::DoTxtResParse(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly)) {
        writeFailure("Failed to open the file: ", file);
        return false;
    }
    bool atEnd = false;
    const QString version = readLine(file, atEnd);
    if (atEnd) {
        writeFailure("Failed to read the instrument version line of file: ", file);
        return false;
    }
    legacyWriteLine(version);
    const QString header = readLine(file, atEnd);
    if (atEnd) {
        writeFailure("Failed to read header line of file: ", file);
        return false;
    }
    m_header = tabCells(header);
    legacyWriteLine(header);

    int rows = 0;
    for (;;) {
        const QString line = readLine(file, atEnd);
        if (atEnd)
            break;
        const QStringList cells = tabCells(line);
        // A row shorter than the header fills only the lists of its leading columns, and cells
        // beyond the header are ignored, so the lists can end up with different lengths.
        const qsizetype columns = std::min(cells.size(), m_header.size());
        for (qsizetype j = 0; j < columns; ++j) {
            const QString &name = m_header.at(j);
            const QString &cell = cells.at(j);
            if (name == QLatin1String("Run ID"))
                m_runIDs.append(toRunId(cell));
            else if (name == QLatin1String("Sample Amount"))
                m_sampleAmounts.append(toNumber(cell));
            else if (name == QLatin1String("Expt. Type"))
                m_exptTypes.append(cell);
            else if (name == QLatin1String("DEp: Detected Events"))
                m_DEs.append(toNumber(cell));
            else if (name == QLatin1String("EPp: Event Photons"))
                m_EPs.append(toNumber(cell));
            else if (name == QLatin1String("TP: Total Photons"))
                m_TPs.append(toNumber(cell));
        }
        // Every data row counts, including one whose cells matched no known column.
        ++rows;
    }
    legacyWriteLine(QStringLiteral(" Read in lines: %1 of file, %2").arg(rows).arg(file.fileName()));
    return true;
}

bool TXTResFile::DoVordaneCSVParse(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly)) {
        writeFailure("Failed to open the file: ", file);
        return false;
    }
    bool atEnd = false;
    bool found = false;
    while (!found) {
        const QString line = readLine(file, atEnd);
        if (atEnd)
            break;
        legacyWriteLine(line);
        // Only the first comma field is tested, so the marker may carry other text around it.
        if (!line.split(QLatin1Char(',')).first().contains(QLatin1String("Standards")))
            continue;
        // The header must be the very next line; if its first cell lacks Plate, the search resumes
        // after it without testing that line for the marker.
        const QString next = readLine(file, atEnd);
        if (atEnd)
            break;
        legacyWriteLine(next);
        const QStringList cells = next.split(QLatin1Char(','));
        if (cells.first().contains(QLatin1String("Plate"))) {
            m_header = cells;
            found = true;
        }
    }
    if (!found) {
        writeFailure("Failed to read standards header line of file: ", file);
        return false;
    }

    int samples = 0;
    bool plateKnown = false;
    QString plate;
    for (;;) {
        const QString line = readLine(file, atEnd);
        if (atEnd)
            break;
        legacyWriteLine(line);
        const QStringList cells = line.split(QLatin1Char(','));
        if (!plateKnown) {
            plate = cells.first();
            plateKnown = true;
        } else if (cells.first() != plate) {
            // The block ends at the first row naming a different plate than the first data row;
            // that row is echoed but not parsed.
            break;
        }
        const qsizetype columns = std::min(cells.size(), m_header.size());
        // A row short of a "Response" cell has no response either.
        bool skip = false;
        for (qsizetype j = 0; j < m_header.size() && !skip; ++j) {
            const QString &name = m_header.at(j);
            if (name == QLatin1String("Response"))
                skip = j >= cells.size() || cells.at(j).isEmpty();
            else if (name == QLatin1String("Exclude") && j < cells.size())
                skip = cells.at(j).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
        // Skipped rows are not counted in samples, but they have already taken part in the plate
        // check above.
        if (skip)
            continue;
        for (qsizetype j = 0; j < columns; ++j) {
            const QString &name = m_header.at(j);
            // Any header containing Expected supplies the amount, matched by substring, whereas
            // Response must match exactly.
            if (name.contains(QLatin1String("Expected")))
                m_sampleAmounts.append(toNumber(cells.at(j)));
            else if (name == QLatin1String("Response"))
                m_DEs.append(toNumber(cells.at(j)));
        }
        ++samples;
    }
    legacyWriteLine(QStringLiteral("Parsed %1 standard samples.").arg(samples));
    return true;
}

int TXTResFile::getStdExpDEEPConc(QString const &exptType, QList<double> &DEs, QList<double> &EPs,
                                  QList<double> &concs, QList<unsigned char> &numReps)
{
    DEs.clear();
    EPs.clear();
    concs.clear();
    numReps.clear();
    // A file with missing columns has shorter lists: only whole rows count.
    const qsizetype rows = std::min({m_DEs.size(), m_EPs.size(), m_sampleAmounts.size(), m_exptTypes.size()});
    for (qsizetype i = 0; i < rows; ++i) {
        // Only rows of the given experiment type are kept, in file order, so replicate levels are
        // runs within that subset.
        if (m_exptTypes.at(i) != exptType)
            continue;
        DEs.append(m_DEs.at(i));
        EPs.append(m_EPs.at(i));
        concs.append(m_sampleAmounts.at(i));
    }
    // The counts are stored in m_numReps and then copied out, so the member holds the levels of
    // the most recent call.
    if (!countLevels(concs, m_numReps)) {
        DEs.clear();
        EPs.clear();
        concs.clear();
        return -1;
    }
    numReps = m_numReps;
    return 0;
}

// Like getStdExpDEEPConc without amounts or replicate counts; returns 0 even when no row matches.
int TXTResFile::getUnkwnExpDEEPs(QString const &exptType, QList<double> &DEs, QList<double> &EPs)
{
    DEs.clear();
    EPs.clear();
    const qsizetype rows = std::min({m_DEs.size(), m_EPs.size(), m_exptTypes.size()});
    for (qsizetype i = 0; i < rows; ++i) {
        if (m_exptTypes.at(i) != exptType)
            continue;
        DEs.append(m_DEs.at(i));
        EPs.append(m_EPs.at(i));
    }
    return 0;
}

int TXTResFile::getVordaneStdDEEPConc(QList<double> &DEs, QList<double> &EPs, QList<double> &concs,
                                      QList<unsigned char> &numReps)
{
    DEs.clear();
    EPs.clear();
    concs.clear();
    numReps.clear();
    // No type filter applies: every parsed standard row is taken, and m_EPs is not read because
    // the CSV parse never fills it.
    const qsizetype rows = std::min(m_DEs.size(), m_sampleAmounts.size());
    for (qsizetype i = 0; i < rows; ++i) {
        DEs.append(m_DEs.at(i));
        concs.append(m_sampleAmounts.at(i));
    }
    if (!countLevels(concs, m_numReps)) {
        DEs.clear();
        concs.clear();
        return -1;
    }
    numReps = m_numReps;
    // The export has a single response column.
    EPs = DEs;
    return 0;
}
