#pragma once

#include "CTestData.h"

#include <QString>

// One substance measured in every well of a run (a bead region, a marker),
// with the units and decimals its results are shown in. Owned by CAnalytes.
class CAnalyteData : public CTestData
{
public:
    CAnalyteData();
    CAnalyteData(const CAnalyteData &other);
    CAnalyteData &operator=(const CAnalyteData &other);
    ~CAnalyteData() override;

    CAnalyteData *clone() const override;

    QString units() const;
    void setUnits(const QString &units);
    int markerNumber() const;
    void setMarkerNumber(const int &markerNumber);
    int precision() const;
    void setPrecision(int precision);
    // The name as read from the source file; the name itself may be edited.
    QString originalName() const;
    void setOriginalName(const QString &originalName);

    // Name, description, source-file name, marker number, precision and
    // units; who created the analyte and when do not count.
    bool operator==(const CAnalyteData &other) const;
    bool operator!=(const CAnalyteData &other) const;

private:
    QString m_units;
    int m_markerNumber;
    int m_precision;
    QString m_originalName;
};
