/*
 * Keeps one curve's standard name, its per-analyte fit map and its colour, plus two parallel lists
 * where a sample group's name and its colour share a position. The group methods find a name at
 * its first position and use the colour at that same index. They tolerate a colour list shorter
 * than the names: a missing colour reads as invalid and is never written. renameGroup is the one
 * method that changes the standard name and a sample group name together.
 */
#include "CExperimentCurveItem.h"

#include "CCurveFit.h"

CExperimentCurveItem::CExperimentCurveItem() = default;

CExperimentCurveItem::CExperimentCurveItem(const QString &standardName, const CCurveFitMap &fit,
                                           const QColor &color, const QList<QString> &sampleGroups,
                                           const QList<QColor> &sampleGroupColors)
    : m_standardName(standardName)
    , m_fit(fit)
    , m_color(color)
    , m_sampleGroups(sampleGroups)
    , m_sampleGroupColors(sampleGroupColors)
{
}

QString CExperimentCurveItem::standardName() const
{
    return m_standardName;
}

void CExperimentCurveItem::setStandardName(const QString &standardName)
{
    m_standardName = standardName;
}

CCurveFitMap CExperimentCurveItem::fit() const
{
    return m_fit;
}

void CExperimentCurveItem::setFit(const CCurveFitMap &fit)
{
    m_fit = fit;
}

QColor CExperimentCurveItem::color() const
{
    return m_color;
}

void CExperimentCurveItem::setColor(const QColor &color)
{
    m_color = color;
}

QList<QString> CExperimentCurveItem::sampleGroups() const
{
    return m_sampleGroups;
}

void CExperimentCurveItem::setSampleGroups(const QList<QString> &sampleGroups)
{
    m_sampleGroups = sampleGroups;
}

QList<QColor> CExperimentCurveItem::sampleGroupColors() const
{
    return m_sampleGroupColors;
}

void CExperimentCurveItem::setSampleGroupColors(const QList<QColor> &sampleGroupColors)
{
    m_sampleGroupColors = sampleGroupColors;
}

bool CExperimentCurveItem::addSampleGroup(const QString &name, const QColor &color)
{
    if (m_sampleGroups.contains(name))
        return false;
    // A caller may have set the lists out of step; pad so the new colour
    // lands at the new name's position.
    while (m_sampleGroupColors.size() < m_sampleGroups.size())
        m_sampleGroupColors.append(QColor());
    m_sampleGroups.append(name);
    // Insert rather than append, so the colour lands at the new name's index even when the colour
    // list was longer. For example, names [A] with colours [c1, c2], after adding B, give colours
    // [c1, cB, c2].
    m_sampleGroupColors.insert(m_sampleGroups.size() - 1, color);
    return true;
}

bool CExperimentCurveItem::removeSampleGroup(const QString &name)
{
    const qsizetype index = m_sampleGroups.indexOf(name);
    if (index < 0)
        return false;
    m_sampleGroups.removeAt(index);
    // The check is needed because the colour list may be shorter than the names; the name itself
    // is removed either way.
    if (index < m_sampleGroupColors.size())
        m_sampleGroupColors.removeAt(index);
    return true;
}

void CExperimentCurveItem::setSampleGroupColor(const QString &name, const QColor &color)
{
    const qsizetype index = m_sampleGroups.indexOf(name);
    if (index >= 0 && index < m_sampleGroupColors.size())
        m_sampleGroupColors[index] = color;
}

QColor CExperimentCurveItem::colorForSampleGroup(const QString &name) const
{
    const qsizetype index = m_sampleGroups.indexOf(name);
    if (index < 0)
        return QColor();
    return m_sampleGroupColors.value(index);
}

bool CExperimentCurveItem::renameGroup(const QString &oldName, const QString &newName)
{
    bool changed = false;
    // The standard and a sample group can carry the same name. Both are renamed, and either one
    // alone counts as a change. Only the first sample group of that name is renamed.
    if (m_standardName == oldName) {
        m_standardName = newName;
        changed = true;
    }
    const qsizetype index = m_sampleGroups.indexOf(oldName);
    if (index >= 0) {
        m_sampleGroups[index] = newName;
        changed = true;
    }
    return changed;
}

QString CExperimentCurveItem::displayName(int analyteId) const
{
    // An analyte id the map does not hold reads as 4PL, so the text then ends in "(4PL)".
    return m_standardName + QStringLiteral(" (")
        + CCurveFit::curveFitEnumToString(m_fit.curveFit(analyteId)) + QLatin1Char(')');
}

bool CExperimentCurveItem::operator==(const CExperimentCurveItem &other) const
{
    return m_standardName == other.m_standardName && m_fit == other.m_fit
        && m_color == other.m_color && m_sampleGroups == other.m_sampleGroups
        && m_sampleGroupColors == other.m_sampleGroupColors;
}

bool CExperimentCurveItem::operator!=(const CExperimentCurveItem &other) const
{
    return !(*this == other);
}
