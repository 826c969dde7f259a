/*
 * Collects the well edits of one paste in three maps keyed by well location, with the
 * concentration and dilution maps also keyed by analyte id. A later add for the same well and
 * analyte replaces the earlier value. The getters return the maps by value, so changing a returned
 * map leaves the request as it was.
 */
#include "BulkUpdatePlateRequest.h"

void BulkUpdatePlateRequest::addSampleIdUpdate(const CWellLocation &location, const QString &sampleId)
{
    m_sampleIdUpdates.insert(location, sampleId);
}

void BulkUpdatePlateRequest::addConcentrationUpdate(int analyteId, const CWellLocation &location, double concentration)
{
    // The analyte's inner map is created on its first edit.
    m_concentrationUpdates[analyteId].insert(location, concentration);
}

void BulkUpdatePlateRequest::addDilutionUpdate(int analyteId, const CWellLocation &location, double dilutionFactor)
{
    m_dilutionUpdates[analyteId].insert(location, dilutionFactor);
}

QMap<CWellLocation, QString> BulkUpdatePlateRequest::getSampleIdUpdates() const
{
    return m_sampleIdUpdates;
}

QMap<CWellLocation, double> BulkUpdatePlateRequest::getConcentrationUpdates(int analyteId) const
{
    // value() returns an empty map for an analyte id never added, and it does not insert that id.
    return m_concentrationUpdates.value(analyteId);
}

QMap<CWellLocation, double> BulkUpdatePlateRequest::getDilutionUpdates(int analyteId) const
{
    return m_dilutionUpdates.value(analyteId);
}

bool BulkUpdatePlateRequest::isEmpty() const
{
    // An analyte entry counts only when its inner map holds a well, so an empty inner map does not
    // make the request non-empty.
    auto noneIn = [](const QMap<int, QMap<CWellLocation, double>> &updates) {
        for (const auto &perAnalyte : updates) {
            if (!perAnalyte.isEmpty())
                return false;
        }
        return true;
    };
    return m_sampleIdUpdates.isEmpty() && noneIn(m_concentrationUpdates) && noneIn(m_dilutionUpdates);
}
