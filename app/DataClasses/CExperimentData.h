#pragma once

#include "CCurveFitMap.h"
#include "CExperimentCurveItem.h"
#include "CTestData.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

// One experiment of a test: its standard curves in display order, each with
// the groups read against it, and the palette new curves take their colours
// from. Groups are named only; they live on the plates. Owned by CExperiments.
//
// Operations that take a curve position check it: outside the curves they do
// nothing and answer false, an invalid colour or an empty list (undo of plate
// edits can name curves that a group removal took away).
class CExperimentData : public CTestData
{
public:
    enum ExperimentType : qint32 {
        Quantitative = 0,
        // 1 has no meaning of its own; a stored 1 is kept as it is.
        RelativePotency = 2
    };

    static const QList<QColor> HALVARD_COLORS;

    CExperimentData();
    CExperimentData(const CExperimentData &other);
    CExperimentData &operator=(const CExperimentData &other);
    ~CExperimentData() override;

    CExperimentData *clone() const override;

    // The position runs from 0 to the number of curves. An invalid colour
    // takes the palette's front colour and moves it to the back; a valid one
    // moves its first palette entry (or itself) to the back.
    bool insertStandardCurve(int index, const QString &standardName, const CCurveFitMap &fit,
                             const QColor &color);
    bool addStandardCurve(const QString &standardName, const CCurveFitMap &fit, const QColor &color);
    // A position outside the curves appends a new curve instead. The palette
    // is touched only by an append.
    bool replaceStandardCurve(int index, const QString &standardName, const CCurveFitMap &fit,
                              const QColor &color, bool keepStandardAsSampleGroup);
    void removeStandardCurve(int index);
    void removeStandardCurve(const QString &standardName);

    bool addSampleGroupToCurve(int index, const QString &name, const QColor &color);
    void addSampleGroupToCurve(const QString &name, const QColor &color);
    bool removeSampleGroup(int index, const QString &name);
    void removeSampleGroup(const QString &name);
    // Standard names and sample groups of every curve; true when any changed.
    bool renameGroup(const QString &oldName, const QString &newName);

    // Sets the curve's colour only; the palette is not touched.
    void setColorForStandardCurve(int index, const QColor &color);
    QColor colorForStandardCurve(int index) const;
    void setColorForSampleGroup(int index, const QString &name, const QColor &color);
    QColor colorForSampleGroup(int index, const QString &name) const;
    QList<QString> sampleGroups(int index) const;
    QList<QColor> sampleGroupColors(int index) const;

    // Each name once, in no defined order.
    QList<QString> sampleGroups() const;
    // Sample groups and standards, each once, in no defined order.
    QList<QString> groups() const;
    // When curves share a standard, the last one's fit map wins.
    QMap<QString, CCurveFitMap> standards() const;
    QList<CExperimentCurveItem> orderedStandards() const;
    int indexOfStandard(const QString &standardName, const CCurveFitMap &fit) const;
    // Empty for an empty name, otherwise the offered fit texts.
    QList<QString> availableCurveFitNames(const QString &standardName) const;
    // Empty for a position without a curve.
    QList<QString> availableCurveFitNames(int index) const;

    ExperimentType type() const;
    void setType(const ExperimentType &type);

    // Names, descriptions, curves and types; creators and palette do not count.
    bool operator==(const CExperimentData &other) const;
    bool operator!=(const CExperimentData &other) const;

private:
    bool isCurveIndex(int index) const;
    QColor takePaletteColor(const QColor &color);

    QList<CExperimentCurveItem> m_curves;
    QList<QColor> m_palette;
    ExperimentType m_type;
};
