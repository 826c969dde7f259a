/*
 * Stores one fit per analyte id in a QMap, with a bulk update, a lookup that falls back to 4PL,
 * and comparisons.
 */
#include "CCurveFitMap.h"

CCurveFitMap::CCurveFitMap() = default;

void CCurveFitMap::setCurveFit(int analyteId, CCurveFit::FitOption fit)
{
    m_fits.insert(analyteId, fit);
}

void CCurveFitMap::setCurveFitForAll(CCurveFit::FitOption fit)
{
    // The ids are taken first so the map is not iterated while it changes.
    const QList<int> ids = m_fits.keys();
    for (int id : ids)
        m_fits.insert(id, fit);
}

QList<int> CCurveFitMap::analyteIds() const
{
    return m_fits.keys();
}

CCurveFit::FitOption CCurveFitMap::curveFit(int analyteId) const
{
    return m_fits.value(analyteId, CCurveFit::FourPL);
}

bool CCurveFitMap::operator==(const CCurveFitMap &other) const
{
    if (m_fits.size() != other.m_fits.size())
        return false;
    // The sizes are equal and every key here is found in the other map with the same fit, so the
    // key sets also match and no reverse pass is needed.
    for (auto it = m_fits.cbegin(); it != m_fits.cend(); ++it) {
        const auto found = other.m_fits.constFind(it.key());
        if (found == other.m_fits.cend() || found.value() != it.value())
            return false;
    }
    return true;
}

bool CCurveFitMap::operator!=(const CCurveFitMap &other) const
{
    return !(*this == other);
}

bool CCurveFitMap::operator<(const CCurveFitMap &other) const
{
    return m_fits.size() < other.m_fits.size();
}
