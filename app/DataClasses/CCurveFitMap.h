#pragma once

#include "CCurveFit.h"

#include <QList>
#include <QMap>
#include <QMetaType>

// Which curve model each analyte uses on one standard curve of an
// experiment, keyed by analyte id. Implicitly shared through its QMap;
// an empty map allocates nothing.
class CCurveFitMap
{
public:
    CCurveFitMap();

    void setCurveFit(int analyteId, CCurveFit::FitOption fit);
    // Changes the ids already held; adds none.
    void setCurveFitForAll(CCurveFit::FitOption fit);
    // Ascending.
    QList<int> analyteIds() const;
    // 4PL for an id the map does not hold.
    CCurveFit::FitOption curveFit(int analyteId) const;

    bool operator==(const CCurveFitMap &other) const;
    bool operator!=(const CCurveFitMap &other) const;
    // By entry count only: maps of equal size are neither less nor greater,
    // whatever they hold. These are the meta type's comparisons.
    bool operator<(const CCurveFitMap &other) const;

private:
    QMap<int, CCurveFit::FitOption> m_fits;
};

Q_DECLARE_METATYPE(CCurveFitMap)
