/*
 * Holds the three parts of a curve key and compares them field by field. Equality and the ordering
 * use the same fields, so two keys that are neither less than each other are equal.
 */
#include "CCurveInfo.h"

CCurveInfo::CCurveInfo()
    : m_fit(CCurveFit::FourPL)
    , m_analyteId(-1)
{
}

CCurveInfo::CCurveInfo(const QString &groupName, CCurveFit::FitOption fit, int analyteId)
    : m_groupName(groupName)
    , m_fit(fit)
    , m_analyteId(analyteId)
{
}

QString CCurveInfo::groupName() const
{
    return m_groupName;
}

void CCurveInfo::setGroupName(const QString &groupName)
{
    m_groupName = groupName;
}

CCurveFit::FitOption CCurveInfo::fit() const
{
    return m_fit;
}

void CCurveInfo::setFit(const CCurveFit::FitOption &fit)
{
    m_fit = fit;
}

int CCurveInfo::analyteId() const
{
    return m_analyteId;
}

void CCurveInfo::setAnalyteId(const int &analyteId)
{
    m_analyteId = analyteId;
}

bool CCurveInfo::operator==(const CCurveInfo &other) const
{
    return m_groupName == other.m_groupName && m_fit == other.m_fit
        && m_analyteId == other.m_analyteId;
}

bool CCurveInfo::operator!=(const CCurveInfo &other) const
{
    return !(*this == other);
}

bool CCurveInfo::operator<(const CCurveInfo &other) const
{
    // A nonzero result settles the order. Zero falls through to the fit and then the analyte id.
    // For example, ("Std", 5PL, 3) sorts before ("Std", Linear, 1) because fit 1 is less than fit
    // 6.
    const int byName = QString::compare(m_groupName, other.m_groupName, Qt::CaseSensitive);
    if (byName != 0)
        return byName < 0;
    if (m_fit != other.m_fit)
        return m_fit < other.m_fit;
    return m_analyteId < other.m_analyteId;
}
