#pragma once

#include <QImage>
#include <QSize>

#include <functional>

class LongWork;
class QChartView;

// Turns a chart view into a raster image of a given size and resolution,
// for the report pictures and the curve-plot PNG export. A plain value
// class: the caller owns the view and the image.
//
// Every form answers a null image instead of allocating when the size is
// empty or above MAX_IMAGE_SIDE pixels a side (a plot squeezed to no height
// asks for an absurd aspect ratio), so a caller reports a failed save.
class CurveChartRenderer
{
public:
    static const double INCHES_TO_MM;     // inches per millimetre
    static const double INCHES_TO_METERS; // inches per metre
    static const int MAX_IMAGE_SIDE = 20000;

    CurveChartRenderer();

    // Lays the view out at size times the scale factor and renders it into
    // an image of size read as millimetres at the renderer's dpi.
    QImage renderOffscreenChartToImage(QChartView *view, const QSize &size);
    // renderOffscreenChartToImage of the view makeView makes, for long work
    // off the GUI thread, in steps on the GUI thread so that the window
    // turns between them: the view made and sized, laid out, then painted
    // and deleted. The picture is the one renderOffscreenChartToImage makes.
    QImage renderOffscreen(const LongWork &work, const std::function<QChartView *()> &makeView,
                           const QSize &size);
    // The view as it stands, into an image of exactly size pixels.
    QImage renderOnscreenChartToImage(QChartView *view, const QSize &size);
    // The view as it stands, into an image whose smaller side is inches
    // times the dpi, the view's aspect ratio kept.
    QImage renderOnscreenChartToImage(QChartView *view, int inches);

    int dpi() const;
    void setDpi(const int &dpi);
    double scaleFactor() const;
    void setScaleFactor(const double &scaleFactor);

    static bool isRenderableSize(const QSize &size);

private:
    // Sizes the view for an offscreen picture of size and answers the
    // picture's pixel size; empty, the view untouched, for a size out of
    // range.
    QSize sizeOffscreen(QChartView *view, const QSize &size);

    int m_dpi = 72;
    double m_scaleFactor = 1.5;
};
