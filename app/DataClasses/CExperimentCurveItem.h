#pragma once

#include "CCurveFitMap.h"

#include <QColor>
#include <QList>
#include <QString>

// One standard curve of an experiment: the standard group it is fitted to,
// the fit per analyte, its colour, and the groups read against it, each with
// its own colour at the same position. Held by value in CExperimentData.
class CExperimentCurveItem
{
public:
    CExperimentCurveItem();
    CExperimentCurveItem(const QString &standardName, const CCurveFitMap &fit, const QColor &color,
                         const QList<QString> &sampleGroups, const QList<QColor> &sampleGroupColors);

    QString standardName() const;
    void setStandardName(const QString &standardName);
    CCurveFitMap fit() const;
    void setFit(const CCurveFitMap &fit);
    QColor color() const;
    void setColor(const QColor &color);
    // The two list setters replace one list each; callers keep them parallel.
    QList<QString> sampleGroups() const;
    void setSampleGroups(const QList<QString> &sampleGroups);
    QList<QColor> sampleGroupColors() const;
    void setSampleGroupColors(const QList<QColor> &sampleGroupColors);

    // False, and nothing changes, when the name is already a sample group.
    bool addSampleGroup(const QString &name, const QColor &color);
    bool removeSampleGroup(const QString &name);
    void setSampleGroupColor(const QString &name, const QColor &color);
    // Invalid when the name is no sample group or has no colour.
    QColor colorForSampleGroup(const QString &name) const;
    // Renames the standard and the sample group of that name; true when either changed.
    bool renameGroup(const QString &oldName, const QString &newName);
    // "Std A (5PL)": the standard and the analyte's fit.
    QString displayName(int analyteId) const;

    bool operator==(const CExperimentCurveItem &other) const;
    bool operator!=(const CExperimentCurveItem &other) const;

private:
    QString m_standardName;
    CCurveFitMap m_fit;
    QColor m_color;
    QList<QString> m_sampleGroups;
    QList<QColor> m_sampleGroupColors;
};
