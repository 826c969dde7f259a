#pragma once

#include "CCurveFit.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "TeXConverter.h"

#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

class CPlateData;
class CurveFittingApi;
struct SuitabilityTesting;

// One standard curve: the standards of one group on one plate for one
// analyte and fit option (non-outlier wells from the highest expected
// concentration down, outliers apart) and what the fit made of them. Built
// from a plate, fitted once through the adapter, then only read and copied;
// the plates manager caches curves by value. Keeps no link to the plate.
class StandardCurve
{
public:
    static const QString EQUATION_STR_4PL;
    static const QString EQUATION_STR_5PL;
    static const QString EQUATION_STR_4PL_STD;
    static const QString EQUATION_STR_5PL_STD;
    static const QString EQUATION_STR_LINEAR;
    static const QString EQUATION_STR_SPLINE_KX;
    static const QString EQUATION_STR_SPLINE_KY;
    static const QString EQUATION_STR_SPLINE_KYP;

    StandardCurve();
    // Collects the standards; nothing is fitted yet.
    StandardCurve(const CPlateData &plate, const QString &group, const CCurveFit::FitOption &fit, int analyte);

    // Fits through the adapter; call once per curve, the plot lists are appended to.
    void calculateCurvePoints(QSharedPointer<CurveFittingApi> adapter);
    // This curve as the test curve against the curve kept under referenceId.
    SuitabilityTesting calculateRelativePotency(QString referenceId, QSharedPointer<CurveFittingApi> adapter) const;

    QString groupName() const;
    CCurveFit::FitOption fit() const;
    int analyteId() const;
    QString curveId() const;
    QList<double> params() const;
    double lloq() const;
    double rSquared() const;
    double slope() const;
    double lod() const;
    double mdd() const;
    bool isCompetitive() const;
    QList<QPointF> curvePoints() const;
    QList<QPointF> outlierPoints() const;
    QList<CWellLocation> outlierLocations() const;
    QList<double> responseHighToLowConc() const;
    QList<double> expectedHighToLowConc() const;
    QList<unsigned char> replicateNumHighToLowConc() const;
    QList<CWellLocation> wellLocationsHighToLowConc() const;
    // Despite the names, both are in fit-input order, highest concentration
    // first, as the adapter builds them.
    QList<QPointF> plotPointsLowToHighConc() const;
    QList<CWellLocation> wellLocationsLowToHighConc() const;

    bool hasValidSlope() const;
    // Empty (with a warning) when the fit has no equation to show.
    QString equation() const;
    QString texEquation() const;

    // Identity and inputs; the fit's numbers and points do not count.
    bool operator==(const StandardCurve &other) const;

private:
    // The equation tests set fitted values directly.
    friend class tst_StandardCurve;

    void collectStandards(const CPlateData &plate);

    QString m_groupName;
    CCurveFit::FitOption m_fit;
    QString m_curveId;
    double m_lloq = -1;
    double m_rSquared = 0;
    double m_slope = -1;
    double m_lod = -1;
    double m_mdd = -1;
    QList<QPointF> m_curvePoints;
    QList<QPointF> m_plotPoints;
    QList<CWellLocation> m_plotLocations;
    QList<QPointF> m_outlierPoints;
    QList<CWellData> m_outlierWells;
    QList<CWellLocation> m_outlierLocations;
    QList<double> m_params;
    QList<CWellLocation> m_wellLocations;
    QList<double> m_responses;
    QList<double> m_expectedConcentrations;
    QList<unsigned char> m_replicateCounts;
    int m_analyteId;
    TeXConverter m_texConverter;
    bool m_competitive = false;
};
