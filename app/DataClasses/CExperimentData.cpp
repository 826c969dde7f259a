/*
 * Keeps an experiment's curves as an ordered list of CExperimentCurveItem values, plus a colour
 * palette that starts as the class's fixed colour list and rotates. Curve-level operations check
 * the position with isCurveIndex and then forward to that curve; name-level operations apply to
 * every curve. New curves get their colour from takePaletteColor. Queries over all curves collect
 * names through a QSet. Copy, clone and comparison work on the whole value.
 */
#include "CExperimentData.h"

#include "CCurveFit.h"

#include <QSet>

const QList<QColor> CExperimentData::HALVARD_COLORS = {
    QColor(15, 105, 175), QColor(165, 205, 80), QColor(228, 0, 43),  QColor(45, 190, 205),
    QColor(80, 50, 145),  QColor(235, 60, 150), QColor(20, 155, 95),
};

CExperimentData::CExperimentData()
    : m_palette(HALVARD_COLORS)
    , m_type(Quantitative)
{
}

// The default copy takes the curves, the palette and the type, so a clone also keeps the palette's
// current order.
CExperimentData::CExperimentData(const CExperimentData &other) = default;

CExperimentData &CExperimentData::operator=(const CExperimentData &other) = default;

CExperimentData::~CExperimentData() = default;

CExperimentData *CExperimentData::clone() const
{
    return new CExperimentData(*this);
}

bool CExperimentData::isCurveIndex(int index) const
{
    return index >= 0 && index < m_curves.size();
}

QColor CExperimentData::takePaletteColor(const QColor &color)
{
    // Moving the used colour to the back makes automatic picks prefer the
    // colours used least recently.
    if (color.isValid()) {
        // removeOne drops only the first equal entry. A colour not in the palette is simply
        // appended, so the palette grows by one: seven colours plus an outside colour give eight.
        m_palette.removeOne(color);
        m_palette.append(color);
        return color;
    }
    if (m_palette.isEmpty())
        return QColor();
    // With the initial palette and no manual colours in between, automatic picks one to seven give
    // the seven colours in order, and pick eight returns to the first.
    const QColor front = m_palette.takeFirst();
    m_palette.append(front);
    return front;
}

bool CExperimentData::insertStandardCurve(int index, const QString &standardName,
                                          const CCurveFitMap &fit, const QColor &color)
{
    // An index equal to the size is allowed and appends. The palette is touched only after this
    // check, so a rejected position uses up no colour.
    if (index < 0 || index > m_curves.size())
        return false;
    const QColor curveColor = takePaletteColor(color);
    // The new curve starts with no sample groups; any sample group is added in a separate step.
    m_curves.insert(index, CExperimentCurveItem(standardName, fit, curveColor, {}, {}));
    return true;
}

bool CExperimentData::addStandardCurve(const QString &standardName, const CCurveFitMap &fit,
                                       const QColor &color)
{
    return insertStandardCurve(int(m_curves.size()), standardName, fit, color);
}

bool CExperimentData::replaceStandardCurve(int index, const QString &standardName,
                                           const CCurveFitMap &fit, const QColor &color,
                                           bool keepStandardAsSampleGroup)
{
    if (!isCurveIndex(index))
        return addStandardCurve(standardName, fit, color);

    CExperimentCurveItem &curve = m_curves[index];
    // The sample group entry moves only when the standard changes. Its colour is read, the entry
    // is removed, and it is re-added under the new name at the end if asked. For example, standard
    // A with groups [A, S1] replaced by B gives [S1, B]. If A was not a sample group, B is added
    // with an invalid colour.
    if (curve.standardName() != standardName) {
        const QColor standardColor = curve.colorForSampleGroup(curve.standardName());
        curve.removeSampleGroup(curve.standardName());
        if (keepStandardAsSampleGroup)
            curve.addSampleGroup(standardName, standardColor);
    }
    curve.setStandardName(standardName);
    curve.setFit(fit);
    curve.setColor(color);
    return true;
}

void CExperimentData::removeStandardCurve(int index)
{
    if (isCurveIndex(index))
        m_curves.removeAt(index);
}

void CExperimentData::removeStandardCurve(const QString &standardName)
{
    // Removes every curve with that standard, not only the first.
    m_curves.removeIf([&standardName](const CExperimentCurveItem &curve) {
        return curve.standardName() == standardName;
    });
}

bool CExperimentData::addSampleGroupToCurve(int index, const QString &name, const QColor &color)
{
    return isCurveIndex(index) && m_curves[index].addSampleGroup(name, color);
}

void CExperimentData::addSampleGroupToCurve(const QString &name, const QColor &color)
{
    for (CExperimentCurveItem &curve : m_curves)
        curve.addSampleGroup(name, color);
}

bool CExperimentData::removeSampleGroup(int index, const QString &name)
{
    return isCurveIndex(index) && m_curves[index].removeSampleGroup(name);
}

void CExperimentData::removeSampleGroup(const QString &name)
{
    for (CExperimentCurveItem &curve : m_curves)
        curve.removeSampleGroup(name);
}

bool CExperimentData::renameGroup(const QString &oldName, const QString &newName)
{
    bool changed = false;
    for (CExperimentCurveItem &curve : m_curves) {
        if (curve.renameGroup(oldName, newName))
            changed = true;
    }
    return changed;
}

void CExperimentData::setColorForStandardCurve(int index, const QColor &color)
{
    if (isCurveIndex(index))
        m_curves[index].setColor(color);
}

QColor CExperimentData::colorForStandardCurve(int index) const
{
    return isCurveIndex(index) ? m_curves.at(index).color() : QColor();
}

void CExperimentData::setColorForSampleGroup(int index, const QString &name, const QColor &color)
{
    if (isCurveIndex(index))
        m_curves[index].setSampleGroupColor(name, color);
}

QColor CExperimentData::colorForSampleGroup(int index, const QString &name) const
{
    return isCurveIndex(index) ? m_curves.at(index).colorForSampleGroup(name) : QColor();
}

QList<QString> CExperimentData::sampleGroups(int index) const
{
    return isCurveIndex(index) ? m_curves.at(index).sampleGroups() : QList<QString>();
}

QList<QColor> CExperimentData::sampleGroupColors(int index) const
{
    return isCurveIndex(index) ? m_curves.at(index).sampleGroupColors() : QList<QColor>();
}

QList<QString> CExperimentData::sampleGroups() const
{
    QSet<QString> names;
    for (const CExperimentCurveItem &curve : m_curves) {
        const QList<QString> groups = curve.sampleGroups();
        for (const QString &name : groups)
            names.insert(name);
    }
    return names.values();
}

QList<QString> CExperimentData::groups() const
{
    QSet<QString> names;
    for (const CExperimentCurveItem &curve : m_curves) {
        const QList<QString> groups = curve.sampleGroups();
        for (const QString &name : groups)
            names.insert(name);
        names.insert(curve.standardName());
    }
    return names.values();
}

QMap<QString, CCurveFitMap> CExperimentData::standards() const
{
    QMap<QString, CCurveFitMap> result;
    for (const CExperimentCurveItem &curve : m_curves)
        result.insert(curve.standardName(), curve.fit());
    return result;
}

QList<CExperimentCurveItem> CExperimentData::orderedStandards() const
{
    return m_curves;
}

int CExperimentData::indexOfStandard(const QString &standardName, const CCurveFitMap &fit) const
{
    for (int i = 0; i < m_curves.size(); ++i) {
        const CExperimentCurveItem &curve = m_curves.at(i);
        // A curve matches only when both its standard and its whole fit map are equal, so the same
        // standard with one different analyte fit is a different curve. The first match wins.
        if (curve.standardName() == standardName && curve.fit() == fit)
            return i;
    }
    return -1;
}

QList<QString> CExperimentData::availableCurveFitNames(const QString &standardName) const
{
    // The offered list does not depend on which standard is named; only an empty name changes the
    // answer.
    if (standardName.isEmpty())
        return {};
    return CCurveFit::optionsAsStringList();
}

QList<QString> CExperimentData::availableCurveFitNames(int index) const
{
    if (!isCurveIndex(index))
        return {};
    return availableCurveFitNames(m_curves.at(index).standardName());
}

CExperimentData::ExperimentType CExperimentData::type() const
{
    return m_type;
}

void CExperimentData::setType(const ExperimentType &type)
{
    m_type = type;
}

bool CExperimentData::operator==(const CExperimentData &other) const
{
    // Curves are compared through CExperimentCurveItem equality, so the order, colours and sample
    // groups of every curve all count.
    return name() == other.name() && description() == other.description()
        && m_curves == other.m_curves && m_type == other.m_type;
}

bool CExperimentData::operator!=(const CExperimentData &other) const
{
    return !(*this == other);
}
