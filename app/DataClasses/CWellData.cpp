#include "CWellData.h"

#include "MeasuredValue.h"

#include <QDataStream>

#include <algorithm>

CWellData::CWellData()
    : m_group(CGroupData::Blank)
{
}

QList<int> CWellData::analytesToChange(int analyteId) const
{
    if (analyteId >= 0)
        return {analyteId};
    return m_responses.keys();
}

double CWellData::expectedConcentration(int analyteId) const
{
    return m_expectedConcentrations.value(analyteId, 0.0);
}

void CWellData::setExpectedConcentration(const double &concentration, int analyteId)
{
    for (int id : analytesToChange(analyteId))
        m_expectedConcentrations.insert(id, concentration);
}

double CWellData::response(int analyteId) const
{
    return m_responses.value(analyteId, 0.0);
}

void CWellData::setResponse(const double &response, int analyteId)
{
    for (int id : analytesToChange(analyteId))
        m_responses.insert(id, response);
}

double CWellData::dilutionFactor(int analyteId) const
{
    return m_dilutionFactors.value(analyteId, 1.0);
}

void CWellData::setDilutionFactor(const double &dilutionFactor, int analyteId)
{
    const double stored = std::max(1.0, dilutionFactor);
    for (int id : analytesToChange(analyteId))
        m_dilutionFactors.insert(id, stored);
}

QMap<QString, double> CWellData::rawSignalValues(int analyteId) const
{
    return m_rawSignalValues.value(analyteId);
}

void CWellData::setRawSignalValues(const QMap<QString, double> &values, int analyteId)
{
    for (int id : analytesToChange(analyteId))
        m_rawSignalValues.insert(id, values);
}

void CWellData::addRawSignalValue(const QString &name, double value, int analyteId)
{
    for (int id : analytesToChange(analyteId))
        m_rawSignalValues[id].insert(name, value);
}

bool CWellData::isOutlier(int analyteId) const
{
    return m_outliers.value(analyteId, false);
}

void CWellData::setOutlier(bool outlier, int analyteId)
{
    for (int id : analytesToChange(analyteId))
        m_outliers.insert(id, outlier);
}

QString CWellData::getOutlierReason(int analyteId) const
{
    return m_outlierReasons.value(analyteId);
}

void CWellData::setOutlierReason(const QString &reason, int analyteId)
{
    for (int id : analytesToChange(analyteId))
        m_outlierReasons.insert(id, reason);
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
    return m_expectedConcentrations;
}

void CWellData::setExpectedConcentrations(const QMap<int, double> &concentrations)
{
    m_expectedConcentrations = concentrations;
}

QMap<int, double> CWellData::dilutionFactors() const
{
    return m_dilutionFactors;
}

void CWellData::setDilutionFactors(QMap<int, double> dilutionFactors)
{
    m_dilutionFactors = std::move(dilutionFactors);
}

QMap<int, bool> CWellData::getAnalyteToOutlierMap() const
{
    return m_outliers;
}

void CWellData::setAnalyteToOutlierMap(const QMap<int, bool> &outliers)
{
    m_outliers = outliers;
}

CGroupData CWellData::group() const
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
    for (auto it = m_rawSignalValues.cbegin(); it != m_rawSignalValues.cend(); ++it) {
        if (m_outliers.value(it.key(), false))
            ++count;
    }
    return count;
}

namespace {

// Exact, except that two absent values (NaN) are the same value: a well
// with an absent response equals its own copy.
template<typename Key>
bool sameValues(const QMap<Key, double> &a, const QMap<Key, double> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        if (x.key() != y.key())
            return false;
        if (x.value() != y.value() && !(MeasuredValue::isAbsent(x.value()) && MeasuredValue::isAbsent(y.value())))
            return false;
    }
    return true;
}

bool sameRawValues(const QMap<int, QMap<QString, double>> &a, const QMap<int, QMap<QString, double>> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        if (x.key() != y.key() || !sameValues(x.value(), y.value()))
            return false;
    }
    return true;
}

} // namespace

bool CWellData::operator==(const CWellData &other) const
{
    // Qt's fuzzy compare near zero: shift both by one first.
    auto nearlyEqual = [](double a, double b) { return qFuzzyCompare(1.0 + a, 1.0 + b); };
    return m_sampleId == other.m_sampleId
        && m_replicateGroup == other.m_replicateGroup
        && m_group == other.m_group
        && m_shouldRun == other.m_shouldRun
        && m_runStatus == other.m_runStatus
        && sameRawValues(m_rawSignalValues, other.m_rawSignalValues)
        && m_expectedConcentrations == other.m_expectedConcentrations
        && m_dilutionFactors == other.m_dilutionFactors
        && sameValues(m_responses, other.m_responses)
        && m_outliers == other.m_outliers
        && m_outlierReasons == other.m_outlierReasons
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
    well.setExpectedConcentrations(concentrations);
    well.setDilutionFactors(dilutionFactors);
    well.setSampleID(sampleId);
    well.setReplicateGroup(replicateGroup);
    well.setGroup(group);
    return stream;
}
