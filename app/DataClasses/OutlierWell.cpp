/*
 * Holds an analyte id, a well location and a reason text, fixed at construction and then only
 * read.
 */
#include "OutlierWell.h"

OutlierWell::OutlierWell(int analyteId, const CWellLocation &wellLocation, QString outlierReason)
    : m_analyteId(analyteId)
    , m_wellLocation(wellLocation)
    , m_outlierReason(std::move(outlierReason))
{
}

int OutlierWell::analyteId() const
{
    return m_analyteId;
}

CWellLocation OutlierWell::wellLocation() const
{
    return m_wellLocation;
}

QString OutlierWell::outlierReason() const
{
    return m_outlierReason;
}
