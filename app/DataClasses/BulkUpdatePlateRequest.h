#pragma once

#include "CWellLocation.h"

#include <QMap>
#include <QString>

// The well edits of one paste into a plate's tables. Values are neither
// checked nor clamped here: the plates manager applies them through the
// plate's setters, whose rules hold then.
class BulkUpdatePlateRequest
{
public:
    void addSampleIdUpdate(const CWellLocation &location, const QString &sampleId);
    void addConcentrationUpdate(int analyteId, const CWellLocation &location, double concentration);
    void addDilutionUpdate(int analyteId, const CWellLocation &location, double dilutionFactor);

    // No update of any kind was added.
    bool isEmpty() const;

    QMap<CWellLocation, QString> getSampleIdUpdates() const;
    // Empty for an analyte id never added.
    QMap<CWellLocation, double> getConcentrationUpdates(int analyteId) const;
    QMap<CWellLocation, double> getDilutionUpdates(int analyteId) const;

private:
    QMap<CWellLocation, QString> m_sampleIdUpdates;
    QMap<int, QMap<CWellLocation, double>> m_concentrationUpdates;
    QMap<int, QMap<CWellLocation, double>> m_dilutionUpdates;
};
