/*
 * Stores one well's per-analyte values in a list sorted by analyte id, each entry carrying a bit
 * set that says which of its values are held. Raw signal values live apart, in a grid whose rows
 * follow that list and whose columns follow a sorted name list. Getters find an entry by binary
 * search and fall back to a default when the entry's flag is clear. Setters go through
 * forEachTarget, which either creates the one entry asked for or fans out over every analyte with
 * a response. Any insertion of an entry or a name must reshape the grid so that row r, column c
 * stays at cell r times the column count plus c.
 */
#include "CWellData.h"

#include "MeasuredValue.h"

#include <QDataStream>

#include <algorithm>

CWellData::CWellData()
    : m_group(CGroupData::Blank)
{
}

// Binary search over the id-sorted list; -1 when no entry has the id, so callers test for 0 or
// more before reading.
qsizetype CWellData::findSlot(int analyteId) const
{
    const auto it = std::lower_bound(m_analytes.cbegin(), m_analytes.cend(), analyteId,
                                     [](const AnalyteValues &values, int id) { return values.id < id; });
    return it != m_analytes.cend() && it->id == analyteId ? it - m_analytes.cbegin() : -1;
}

// Inserts at the lower_bound position so m_analytes stays sorted by id: with ids 2 and 7,
// inserting 5 gives index 1.
qsizetype CWellData::ensureSlot(int analyteId)
{
    const auto it = std::lower_bound(m_analytes.cbegin(), m_analytes.cend(), analyteId,
                                     [](const AnalyteValues &values, int id) { return values.id < id; });
    const qsizetype at = it - m_analytes.cbegin();
    if (it != m_analytes.cend() && it->id == analyteId)
        return at;
    AnalyteValues values;
    values.id = analyteId;
    m_analytes.insert(at, values);
    // A new row of raw values, none present.
    const qsizetype columns = m_rawNames.size();
    // The grid gains a row at the same index. With 3 columns and at = 1, three zeros go in at
    // cells 3 to 5 and every later bit moves up by 3. A fresh QBitArray starts all clear, so the
    // new row's bits stay unset.
    if (columns > 0) {
        m_rawValues.insert(at * columns, columns, 0.0);
        QBitArray present(m_rawPresent.size() + columns);
        // QBitArray has no insert, so the bits are copied in two runs around the gap left for the
        // new row.
        for (qsizetype i = 0; i < at * columns; ++i)
            present.setBit(i, m_rawPresent.testBit(i));
        for (qsizetype i = at * columns; i < m_rawPresent.size(); ++i)
            present.setBit(i + columns, m_rawPresent.testBit(i));
        m_rawPresent = present;
    }
    return at;
}

qsizetype CWellData::rawColumn(const QString &name)
{
    // A load adds one name to every well in turn: the very same string,
    // found without comparing text.
    for (qsizetype c = 0; c < m_rawNames.size(); ++c) {
        const QString &known = m_rawNames.at(c);
        // Equal pointer and length means the same shared string data. A different string with the
        // same text falls through to the binary search below.
        if (known.constData() == name.constData() && known.size() == name.size())
            return c;
    }
    // m_rawNames is kept sorted, so the search yields either the match or the place to insert.
    const auto it = std::lower_bound(m_rawNames.cbegin(), m_rawNames.cend(), name);
    const qsizetype column = it - m_rawNames.cbegin();
    if (it != m_rawNames.cend() && *it == name)
        return column;
    // A new column: every row gets an absent cell at that place.
    const qsizetype columns = m_rawNames.size();
    const qsizetype rows = m_analytes.size();
    m_rawNames.insert(column, name);
    QList<double> values;
    values.reserve(rows * (columns + 1));
    // Rebuilt from scratch. With names a and c (2 columns), adding b gives column 1: each row r
    // takes old cells r*2 and r*2+1 as new cells r*3 and r*3+2. New cell r*3+1 holds 0.0, and its
    // bit stays clear.
    QBitArray present(rows * (columns + 1));
    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c <= columns; ++c) {
            if (c == column) {
                values.append(0.0);
                continue;
            }
            const qsizetype from = r * columns + (c < column ? c : c - 1);
            values.append(m_rawValues.at(from));
            present.setBit(r * (columns + 1) + c, m_rawPresent.testBit(from));
        }
    }
    m_rawValues = values;
    m_rawPresent = present;
    return column;
}

void CWellData::clearRawRow(qsizetype slot)
{
    const qsizetype columns = m_rawNames.size();
    // Only the presence bits are cleared. The old numbers stay in m_rawValues but are never read
    // while their bits are clear.
    if (columns > 0)
        m_rawPresent.fill(false, slot * columns, (slot + 1) * columns);
}

template<typename Change>
void CWellData::forEachTarget(int analyteId, Change change)
{
    if (analyteId >= 0) {
        change(ensureSlot(analyteId));
        return;
    }
    // Every analyte with a response; setting values never removes one.
    for (qsizetype at = 0; at < m_analytes.size(); ++at) {
        if (m_analytes.at(at).set & HasResponse)
            change(at);
    }
}

QList<int> CWellData::analytesToChange(int analyteId) const
{
    if (analyteId >= 0)
        return {analyteId};
    QList<int> ids;
    for (const AnalyteValues &values : m_analytes) {
        if (values.set & HasResponse)
            ids.append(values.id);
    }
    return ids;
}

double CWellData::expectedConcentration(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    // The flag decides, not the stored number: an entry made for some other value still reads 0.0
    // here.
    return at >= 0 && (m_analytes.at(at).set & HasExpected) ? m_analytes.at(at).expected : 0.0;
}

void CWellData::setExpectedConcentration(const double &concentration, int analyteId)
{
    forEachTarget(analyteId, [&](qsizetype at) {
        AnalyteValues &values = m_analytes[at];
        values.set |= HasExpected;
        values.expected = concentration;
    });
}

bool CWellData::hasExpectedConcentration(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    return at >= 0 && (m_analytes.at(at).set & HasExpected);
}

double CWellData::response(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    return at >= 0 && (m_analytes.at(at).set & HasResponse) ? m_analytes.at(at).response : 0.0;
}

void CWellData::setResponse(const double &response, int analyteId)
{
    forEachTarget(analyteId, [&](qsizetype at) {
        AnalyteValues &values = m_analytes[at];
        values.set |= HasResponse;
        values.response = response;
    });
}

bool CWellData::hasResponse(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    return at >= 0 && (m_analytes.at(at).set & HasResponse);
}

double CWellData::dilutionFactor(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    // An analyte with no dilution set reads 1.0, the neutral factor.
    return at >= 0 && (m_analytes.at(at).set & HasDilution) ? m_analytes.at(at).dilution : 1.0;
}

void CWellData::setDilutionFactor(const double &dilutionFactor, int analyteId)
{
    // Clamped once before the loop, so 0.5 is stored as 1.0. Since std::max(1.0, NaN) returns its
    // first argument, NaN is stored as 1.0 as well.
    const double stored = std::max(1.0, dilutionFactor);
    forEachTarget(analyteId, [&](qsizetype at) {
        AnalyteValues &values = m_analytes[at];
        values.set |= HasDilution;
        values.dilution = stored;
    });
}

QMap<QString, double> CWellData::rawSignalValues(int analyteId) const
{
    QMap<QString, double> values;
    visitRawSignalValues(analyteId, [&](const QString &name, double value) { values.insert(name, value); });
    return values;
}

void CWellData::setRawSignalValues(const QMap<QString, double> &values, int analyteId)
{
    forEachTarget(analyteId, [&](qsizetype at) {
        m_analytes[at].set |= HasRaw;
        clearRawRow(at);
        // The entry's own id is passed on, so each inner add targets only this analyte even when
        // analyteId is negative. That entry already exists, so ensureSlot inserts nothing and the
        // outer loop's index stays valid.
        const int id = m_analytes.at(at).id;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            addRawSignalValue(it.key(), it.value(), id);
    });
}

void CWellData::addRawSignalValue(const QString &name, double value, int analyteId)
{
    forEachTarget(analyteId, [&](qsizetype at) {
        m_analytes[at].set |= HasRaw;
        // rawColumn may add a column and rebuild the grid, so the cell index is computed only
        // afterwards, with the new column count.
        const qsizetype column = rawColumn(name);
        const qsizetype cell = at * m_rawNames.size() + column;
        m_rawValues[cell] = value;
        m_rawPresent.setBit(cell);
    });
}

bool CWellData::isOutlier(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    // Needs both the flag and a true value, because setOutlier(false) keeps the entry flagged.
    return at >= 0 && (m_analytes.at(at).set & HasOutlier) && m_analytes.at(at).outlier;
}

void CWellData::setOutlier(bool outlier, int analyteId)
{
    forEachTarget(analyteId, [&](qsizetype at) {
        AnalyteValues &values = m_analytes[at];
        values.set |= HasOutlier;
        values.outlier = outlier;
    });
}

QString CWellData::getOutlierReason(int analyteId) const
{
    const qsizetype at = findSlot(analyteId);
    return at >= 0 && (m_analytes.at(at).set & HasReason) ? m_analytes.at(at).reason : QString();
}

void CWellData::setOutlierReason(const QString &reason, int analyteId)
{
    forEachTarget(analyteId, [&](qsizetype at) {
        AnalyteValues &values = m_analytes[at];
        values.set |= HasReason;
        values.reason = reason;
    });
}

QString CWellData::sampleID() const
{
    return m_sampleId;
}

void CWellData::setSampleID(const QString &sampleId)
{
    m_sampleId = sampleId;
}

QMap<int, double> CWellData::expectedConcentrations() const
{
    QMap<int, double> concentrations;
    for (const AnalyteValues &values : m_analytes) {
        if (values.set & HasExpected)
            concentrations.insert(values.id, values.expected);
    }
    return concentrations;
}

void CWellData::setExpectedConcentrations(const QMap<int, double> &concentrations)
{
    // Replaces the whole set. Every entry loses the flag first, so analytes missing from the map
    // read back 0 afterwards, while their entries and other values stay.
    for (AnalyteValues &values : m_analytes)
        values.set &= quint8(~HasExpected);
    for (auto it = concentrations.cbegin(); it != concentrations.cend(); ++it) {
        AnalyteValues &values = m_analytes[ensureSlot(it.key())];
        values.set |= HasExpected;
        values.expected = it.value();
    }
}

QMap<int, double> CWellData::dilutionFactors() const
{
    QMap<int, double> factors;
    for (const AnalyteValues &values : m_analytes) {
        if (values.set & HasDilution)
            factors.insert(values.id, values.dilution);
    }
    return factors;
}

void CWellData::setDilutionFactors(QMap<int, double> dilutionFactors)
{
    // Same wholesale replacement as for expected concentrations: analytes left out of the map read
    // back 1.0.
    for (AnalyteValues &values : m_analytes)
        values.set &= quint8(~HasDilution);
    for (auto it = dilutionFactors.cbegin(); it != dilutionFactors.cend(); ++it) {
        AnalyteValues &values = m_analytes[ensureSlot(it.key())];
        values.set |= HasDilution;
        values.dilution = it.value();
    }
}

QMap<int, bool> CWellData::getAnalyteToOutlierMap() const
{
    QMap<int, bool> outliers;
    for (const AnalyteValues &values : m_analytes) {
        if (values.set & HasOutlier)
            outliers.insert(values.id, values.outlier);
    }
    return outliers;
}

void CWellData::setAnalyteToOutlierMap(const QMap<int, bool> &outliers)
{
    // Wholesale replacement: analytes missing from the map stop counting as flagged either way.
    for (AnalyteValues &values : m_analytes)
        values.set &= quint8(~HasOutlier);
    for (auto it = outliers.cbegin(); it != outliers.cend(); ++it) {
        AnalyteValues &values = m_analytes[ensureSlot(it.key())];
        values.set |= HasOutlier;
        values.outlier = it.value();
    }
}

const CGroupData &CWellData::group() const
{
    return m_group;
}

void CWellData::setGroup(const CGroupData &group)
{
    m_group = group;
}

int CWellData::replicateGroup() const
{
    return m_replicateGroup;
}

void CWellData::setReplicateGroup(int replicateGroup)
{
    m_replicateGroup = replicateGroup;
}

bool CWellData::shouldRun() const
{
    return m_shouldRun;
}

void CWellData::setShouldRun(bool shouldRun)
{
    m_shouldRun = shouldRun;
}

CWellData::WellRunStatus CWellData::getRunStatus() const
{
    return m_runStatus;
}

void CWellData::setRunStatus(const WellRunStatus &status)
{
    m_runStatus = status;
}

double CWellData::getScanTimeSeconds() const
{
    return m_scanTimeSeconds;
}

void CWellData::setScanTimeSeconds(const double &seconds)
{
    m_scanTimeSeconds = seconds;
}

double CWellData::getNoise() const
{
    return m_noise;
}

void CWellData::setNoise(const double &noise)
{
    m_noise = noise;
}

double CWellData::getDefectsPerDe() const
{
    return m_defectsPerDe;
}

void CWellData::setDefectsPerDe(const double &defectsPerDe)
{
    m_defectsPerDe = defectsPerDe;
}

int CWellData::getOutlierAnalyteCount() const
{
    int count = 0;
    for (const AnalyteValues &values : m_analytes) {
        // Counts only analytes that also have raw signal values; an outlier flag on an analyte
        // without raw data is left out.
        if ((values.set & HasRaw) && (values.set & HasOutlier) && values.outlier)
            ++count;
    }
    return count;
}

namespace {

// Exact, except that two absent values (NaN) are the same value: a well
// with an absent response equals its own copy.
bool sameValue(double a, double b)
{
    return a == b || (MeasuredValue::isAbsent(a) && MeasuredValue::isAbsent(b));
}

// Walks the entries of two lists that pass their keep test, pairwise:
// equal when both have as many and same(i, j) holds for each pair.
template<typename KeepA, typename KeepB, typename Same>
bool sameEntries(qsizetype sizeA, qsizetype sizeB, KeepA keepA, KeepB keepB, Same same)
{
    // Example: A keeps indices 0 and 2, B keeps only 1. The first pair is (0, 1); then A reaches 2
    // while B has run out, so the result is false.
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < sizeA && !keepA(i))
            ++i;
        while (j < sizeB && !keepB(j))
            ++j;
        // The lists match only if both run out together; a kept entry left over on either side
        // makes them unequal.
        if (i == sizeA || j == sizeB)
            return i == sizeA && j == sizeB;
        if (!same(i, j))
            return false;
        ++i;
        ++j;
    }
}

} // namespace

bool CWellData::operator==(const CWellData &other) const
{
    // Qt's fuzzy compare near zero: shift both by one first.
    auto nearlyEqual = [](double a, double b) { return qFuzzyCompare(1.0 + a, 1.0 + b); };
    const auto &mine = m_analytes;
    const auto &theirs = other.m_analytes;
    // Each kind of value: the same analytes hold it, with the same values.
    const auto sameKind = [&](quint8 flag, auto same) {
        return sameEntries(
            mine.size(), theirs.size(), [&](qsizetype i) { return (mine.at(i).set & flag) != 0; },
            [&](qsizetype j) { return (theirs.at(j).set & flag) != 0; },
            [&](qsizetype i, qsizetype j) { return mine.at(i).id == theirs.at(j).id && same(i, j); });
    };
    const qsizetype columnsA = m_rawNames.size();
    const qsizetype columnsB = other.m_rawNames.size();
    // Compares two grid rows by present cells only, matching them by name, so the wells' column
    // lists may differ. Names a and b with only b present equal a grid holding just b, when the
    // values agree.
    const auto sameRaw = [&](qsizetype rowA, qsizetype rowB) {
        return sameEntries(
            columnsA, columnsB, [&](qsizetype c) { return m_rawPresent.testBit(rowA * columnsA + c); },
            [&](qsizetype d) { return other.m_rawPresent.testBit(rowB * columnsB + d); },
            [&](qsizetype c, qsizetype d) {
                return m_rawNames.at(c) == other.m_rawNames.at(d)
                    && sameValue(m_rawValues.at(rowA * columnsA + c), other.m_rawValues.at(rowB * columnsB + d));
            });
    };
    // Builds an exact comparison of one member through a pointer to member, so expected, dilution,
    // outlier and reason are compared exactly, not fuzzily.
    const auto field = [&](auto member) {
        return [&mine, &theirs, member](qsizetype i, qsizetype j) { return mine.at(i).*member == theirs.at(j).*member; };
    };
    // Well-level fields come first, then each per-analyte kind, then the three measurements. The
    // fuzzy compare treats 0 and 1e-13 as equal: after the shift, the difference 1e-13 times 1e12
    // is 0.1, within 1.0.
    return m_sampleId == other.m_sampleId
        && m_replicateGroup == other.m_replicateGroup
        && m_group == other.m_group
        && m_shouldRun == other.m_shouldRun
        && m_runStatus == other.m_runStatus
        && sameKind(HasRaw, sameRaw)
        && sameKind(HasExpected, field(&AnalyteValues::expected))
        && sameKind(HasDilution, field(&AnalyteValues::dilution))
        && sameKind(HasResponse,
                    [&](qsizetype i, qsizetype j) { return sameValue(mine.at(i).response, theirs.at(j).response); })
        && sameKind(HasOutlier, field(&AnalyteValues::outlier))
        && sameKind(HasReason, field(&AnalyteValues::reason))
        && nearlyEqual(m_scanTimeSeconds, other.m_scanTimeSeconds)
        && nearlyEqual(m_noise, other.m_noise)
        && nearlyEqual(m_defectsPerDe, other.m_defectsPerDe);
}

bool CWellData::operator!=(const CWellData &other) const
{
    return !(*this == other);
}

QDataStream &operator<<(QDataStream &stream, const CWellData &well)
{
    // Only layout fields are written. The qint32 cast fixes the width of the replicate group in
    // the stream.
    stream << well.expectedConcentrations()
           << well.dilutionFactors()
           << well.sampleID()
           << qint32(well.replicateGroup())
           << well.group();
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CWellData &well)
{
    QMap<int, double> concentrations;
    QMap<int, double> dilutionFactors;
    QString sampleId;
    qint32 replicateGroup = 0;
    CGroupData group(CGroupData::Blank);
    stream >> concentrations >> dilutionFactors >> sampleId >> replicateGroup >> group;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // Going through the map setters replaces the expected and dilution sets wholesale, so analytes
    // absent from the stream lose those values.
    well.setExpectedConcentrations(concentrations);
    well.setDilutionFactors(dilutionFactors);
    well.setSampleID(sampleId);
    well.setReplicateGroup(replicateGroup);
    well.setGroup(group);
    return stream;
}
