/*
 * Holds eight QVariant fields behind plain getters and setters, with no checks, conversions or
 * signals. A field keeps whatever variant was last set, including an invalid one.
 */
#include "CurveDataItem.h"

CurveDataItem::CurveDataItem() = default;

QVariant CurveDataItem::fit() const
{
    return m_fit;
}

void CurveDataItem::setFit(const QVariant &fit)
{
    m_fit = fit;
}

QVariant CurveDataItem::lloq() const
{
    return m_lloq;
}

void CurveDataItem::setLloq(const QVariant &lloq)
{
    m_lloq = lloq;
}

QVariant CurveDataItem::lod() const
{
    return m_lod;
}

void CurveDataItem::setLod(const QVariant &lod)
{
    m_lod = lod;
}

QVariant CurveDataItem::rSquared() const
{
    return m_rSquared;
}

void CurveDataItem::setRSquared(const QVariant &rSquared)
{
    m_rSquared = rSquared;
}

QVariant CurveDataItem::getSlope() const
{
    return m_slope;
}

void CurveDataItem::setSlope(const QVariant &slope)
{
    m_slope = slope;
}

QVariant CurveDataItem::getParameters() const
{
    return m_parameters;
}

void CurveDataItem::setParameters(const QVariant &parameters)
{
    m_parameters = parameters;
}

QVariant CurveDataItem::getAnalyteName() const
{
    return m_analyteName;
}

void CurveDataItem::setAnalyteName(const QVariant &analyteName)
{
    m_analyteName = analyteName;
}

QVariant CurveDataItem::getAnalyteId() const
{
    return m_analyteId;
}

void CurveDataItem::setAnalyteId(const QVariant &analyteId)
{
    m_analyteId = analyteId;
}

int CurveDataItem::numberOfDataRows()
{
    // A fixed constant, not derived from the stored fields: eight values are held, but the count
    // is six, and nothing here ties it to them.
    return 6;
}
