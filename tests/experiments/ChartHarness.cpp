#include "ChartHarness.h"

#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

ChartHarness::ChartHarness(QSize size, bool drawLLoQLine)
{
    scene = TestSupport::CurveChartScene::make(environment);
    view = new QStandardCurveChartView;
    chart = new QStandardCurveChart;
    chart->setDrawLLoQLine(drawLLoQLine);
    model = new QStandardCurveTreeModel(scene.experiment, scene.test, chart);
    model->setAnalyteId(scene.analyte4PL);
    chart->watchStandardCurveModel(model);
    view->setChart(chart);
    view->resize(size);
    view->show();
    QApplication::processEvents();
}

ChartHarness::~ChartHarness()
{
    delete view;
    // A curve's own deleteLater calls come from its destructor: two rounds.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStandardCurveSeries *ChartHarness::curve() const
{
    const auto curves = chart->curves();
    return curves.isEmpty() ? nullptr : curves.first().data();
}

SampleGroupSeries *ChartHarness::group(const QString &name) const
{
    if (QStandardCurveSeries *shown = curve()) {
        for (SampleGroupSeries *each : shown->sampleGroupSeries()) {
            if (each->name() == name)
                return each;
        }
    }
    return nullptr;
}

QPointF ChartHarness::pixelOf(const QPointF &value, QAbstractSeries *series) const
{
    const QPointF inChart = chart->mapToPosition(value, series);
    return view->mapFromScene(chart->mapToScene(inChart));
}

QImage ChartHarness::grab() const
{
    // Series and axes of earlier builds leave the scene once deleted, as
    // the event loop does between a rebuild and the next paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString ChartHarness::keep(const QImage &image, const QString &name)
{
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    const QString path = QDir::temp().filePath(QStringLiteral("curvechart-") + file + QStringLiteral(".png"));
    image.save(path);
    return path;
}
