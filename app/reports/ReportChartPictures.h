#pragma once

#include "CurveChartPictures.h"

class QStandardCurveChartView;

// The app's chart pictures for the report writers: a standard-curve chart
// view made and rendered offscreen on the GUI thread (CurveChartRenderer at
// its default resolution). Holds nothing, so one may serve any number of
// writers at once.
class ReportChartPictures : public CurveChartPictures
{
public:
    // One for a writer to hold.
    static QSharedPointer<const CurveChartPictures> create();

    QImage curvesOfAnalyte(const LongWork &work, int experimentId, const QSharedPointer<CTest> &test, int analyteId,
                           const QSize &size) const override;
    QImage curveWithSampleGroups(const LongWork &work, int experimentId, const QSharedPointer<CTest> &test,
                                 const QString &curveName, const QList<QString> &sampleGroups, int analyteId,
                                 const QSize &size) const override;

    // A chart view (without parent, never shown) of every curve of the
    // experiment for the analyte; the caller renders it and deletes it.
    static QStandardCurveChartView *makeCurvesOfAnalyteChart(int experimentId, const QSharedPointer<CTest> &test,
                                                             int analyteId);
    // A chart view (without parent, never shown) of one curve and its
    // sample groups for one analyte; the caller renders it and deletes it.
    static QStandardCurveChartView *makeStandardCurveChart(int experimentId, const QSharedPointer<CTest> &test,
                                                           const QString &curveName,
                                                           const QList<QString> &sampleGroups, int analyteId);
};
