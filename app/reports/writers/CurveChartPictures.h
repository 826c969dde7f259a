#pragma once

#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class CTest;
class LongWork;

// The pictures of standard-curve charts that the workbooks place on their
// sheets. The charts are drawn by Qt Charts, a widget module, so the app
// implements this (ReportChartPictures) and hands it to the writers, which
// see images only. Called from the work a writer runs under; drawing that
// must happen on the GUI thread gets there through work.onGuiThread. Each
// answer is a null image when the chart could not be drawn.
class CurveChartPictures
{
public:
    virtual ~CurveChartPictures();

    // The chart of every curve of the experiment for the analyte, drawn at
    // size (read as millimetres at the picture's resolution).
    virtual QImage curvesOfAnalyte(const LongWork &work, int experimentId, const QSharedPointer<CTest> &test,
                                   int analyteId, const QSize &size) const = 0;
    // The chart of one curve of the experiment with its sample groups for
    // the analyte, drawn at size.
    virtual QImage curveWithSampleGroups(const LongWork &work, int experimentId, const QSharedPointer<CTest> &test,
                                         const QString &curveName, const QList<QString> &sampleGroups,
                                         int analyteId, const QSize &size) const = 0;
};
