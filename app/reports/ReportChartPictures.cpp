/*
 * Makes standard-curve chart views for the report and renders them to images through
 * CurveChartRenderer::renderOffscreen, which calls the given view factory on the GUI thread, sizes
 * and lays out the view, paints it and deletes it. Both factories pair a QStandardCurveChart with
 * a QStandardCurveTreeModel that the chart watches, set for one analyte, with zero chart margins.
 * They differ only in what the model shows: every curve, or one curve with its sample groups.
 */
#include "ReportChartPictures.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "CurveChartRenderer.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveTreeModel.h"

#include <QMargins>

QSharedPointer<const CurveChartPictures> ReportChartPictures::create()
{
    return QSharedPointer<const ReportChartPictures>::create();
}

QImage ReportChartPictures::curvesOfAnalyte(const LongWork &work, int experimentId, const QSharedPointer<CTest> &test,
                                            int analyteId, const QSize &size) const
{
    // Qt Charts draws on the GUI thread only; the report waits there.
    CurveChartRenderer renderer;
    // A fresh renderer keeps its defaults of 72 dpi and scale 1.5, so a size of 200 by 100 gives a
    // view laid out at 300 by 150 and an image of 567 by 283 pixels.
    return renderer.renderOffscreen(
        work, [&]() -> QChartView * { return makeCurvesOfAnalyteChart(experimentId, test, analyteId); }, size);
}

QImage ReportChartPictures::curveWithSampleGroups(const LongWork &work, int experimentId,
                                                  const QSharedPointer<CTest> &test, const QString &curveName,
                                                  const QList<QString> &sampleGroups, int analyteId,
                                                  const QSize &size) const
{
    CurveChartRenderer renderer;
    return renderer.renderOffscreen(
        work,
        [&]() -> QChartView * {
            return makeStandardCurveChart(experimentId, test, curveName, sampleGroups, analyteId);
        },
        size);
}

QStandardCurveChartView *ReportChartPictures::makeCurvesOfAnalyteChart(int experimentId,
                                                                      const QSharedPointer<CTest> &test,
                                                                      int analyteId)
{
    auto *view = new QStandardCurveChartView;
    auto *chart = new QStandardCurveChart;
    chart->setDrawLLoQLine(false);
    // When find gives no analyte, the chart keeps the units it started with.
    if (const CAnalyteData *analyte = test->analyteList()->find(analyteId))
        chart->setUnits(analyte->units());
    auto *model = new QStandardCurveTreeModel(experimentId, test, chart);
    model->setAnalyteId(analyteId);
    model->showOnlyCurves();
    chart->watchStandardCurveModel(model);
    view->setChart(chart);
    // Margins are zeroed after setChart here and before it in makeStandardCurveChart, and the
    // renderer also clears the chart layout's margins when it sizes the view.
    chart->setMargins(QMargins(0, 0, 0, 0));
    return view;
}

QStandardCurveChartView *ReportChartPictures::makeStandardCurveChart(int experimentId,
                                                                    const QSharedPointer<CTest> &test,
                                                                    const QString &curveName,
                                                                    const QList<QString> &sampleGroups,
                                                                    int analyteId)
{
    auto *chart = new QStandardCurveChart;
    chart->setDrawLLoQLine(false);
    // The id is checked against the list first, so find is only dereferenced for a listed analyte.
    if (test->analyteList()->ids().contains(analyteId))
        chart->setUnits(test->analyteList()->find(analyteId)->units());
    chart->setMargins(QMargins(0, 0, 0, 0));

    auto *model = new QStandardCurveTreeModel(experimentId, test, chart);
    model->setAnalyteId(analyteId);
    model->setCurveAndSampleNames(curveName, sampleGroups);
    chart->watchStandardCurveModel(model);

    auto *view = new QStandardCurveChartView;
    view->setChart(chart);
    return view;
}
