/*
 * Adds display units, marker number, decimal precision and the source-file name to the common
 * test-data fields. Copying is memberwise, and clone gives a heap copy for the manager. A new
 * analyte shows pg/mL with 2 decimals, has marker number 1 and an empty original name.
 */
#include "CAnalyteData.h"

CAnalyteData::CAnalyteData()
    : m_units(QStringLiteral("pg/mL"))
    , m_markerNumber(1)
    , m_precision(2)
{
}

// The defaulted copy copies the base part and all four own fields.
CAnalyteData::CAnalyteData(const CAnalyteData &other) = default;

CAnalyteData &CAnalyteData::operator=(const CAnalyteData &other) = default;

CAnalyteData::~CAnalyteData() = default;

// Returns a new heap object made with the copy constructor.
CAnalyteData *CAnalyteData::clone() const
{
    return new CAnalyteData(*this);
}

QString CAnalyteData::units() const
{
    return m_units;
}

void CAnalyteData::setUnits(const QString &units)
{
    m_units = units;
}

int CAnalyteData::markerNumber() const
{
    return m_markerNumber;
}

void CAnalyteData::setMarkerNumber(const int &markerNumber)
{
    m_markerNumber = markerNumber;
}

int CAnalyteData::precision() const
{
    return m_precision;
}

void CAnalyteData::setPrecision(int precision)
{
    // Any value is stored here; only CAnalytes::setPrecision turns away negative ones.
    m_precision = precision;
}

QString CAnalyteData::originalName() const
{
    return m_originalName;
}

void CAnalyteData::setOriginalName(const QString &originalName)
{
    m_originalName = originalName;
}

bool CAnalyteData::operator==(const CAnalyteData &other) const
{
    // Compares the base name and description with all four own fields.
    return name() == other.name() && description() == other.description()
        && m_originalName == other.m_originalName && m_markerNumber == other.m_markerNumber
        && m_precision == other.m_precision && m_units == other.m_units;
}

bool CAnalyteData::operator!=(const CAnalyteData &other) const
{
    return !(*this == other);
}
