#pragma once

#include <QVariant>

// The figures of one curve for one analyte, as loose values: fit, limits,
// goodness of fit, slope, parameters and the analyte. Every field is invalid
// until set. A plain value; the curve tables keep their cells in tree items
// and do not build it.
class CurveDataItem
{
public:
    CurveDataItem();

    QVariant fit() const;
    void setFit(const QVariant &fit);
    QVariant lloq() const;
    void setLloq(const QVariant &lloq);
    QVariant lod() const;
    void setLod(const QVariant &lod);
    QVariant rSquared() const;
    void setRSquared(const QVariant &rSquared);
    QVariant getSlope() const;
    void setSlope(const QVariant &slope);
    QVariant getParameters() const;
    void setParameters(const QVariant &parameters);
    QVariant getAnalyteName() const;
    void setAnalyteName(const QVariant &analyteName);
    QVariant getAnalyteId() const;
    void setAnalyteId(const QVariant &analyteId);

    // The figures a curve table shows per analyte: fit, LLoQ, LoD, R squared,
    // slope and parameters.
    static int numberOfDataRows();

private:
    QVariant m_fit;
    QVariant m_lloq;
    QVariant m_lod;
    QVariant m_rSquared;
    QVariant m_slope;
    QVariant m_parameters;
    QVariant m_analyteName;
    QVariant m_analyteId;
};
