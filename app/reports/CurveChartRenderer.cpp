#include "CurveChartRenderer.h"

#include "LongWork.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPainter>
#include <QtDebug>

#include <cmath>

const double CurveChartRenderer::INCHES_TO_MM = 0.03937007874015748;
const double CurveChartRenderer::INCHES_TO_METERS = 39.37007874015748;

namespace {

// Rounds a product that may not fit an int to a side length; anything out
// of range becomes -1, which no renderable size accepts.
int side(double value)
{
    if (!std::isfinite(value) || value < 0 || value > double(CurveChartRenderer::MAX_IMAGE_SIDE) + 1)
        return -1;
    return qRound(value);
}

} // namespace

CurveChartRenderer::CurveChartRenderer() = default;

bool CurveChartRenderer::isRenderableSize(const QSize &size)
{
    return !size.isEmpty() && size.width() <= MAX_IMAGE_SIDE && size.height() <= MAX_IMAGE_SIDE;
}

QImage CurveChartRenderer::renderOffscreenChartToImage(QChartView *view, const QSize &size)
{
    const QSize pixels = sizeOffscreen(view, size);
    if (pixels.isEmpty())
        return QImage();
    // A view never shown lays itself out only when painted.
    view->grab();
    return renderOnscreenChartToImage(view, pixels);
}

QImage CurveChartRenderer::renderOffscreen(const LongWork &work, const std::function<QChartView *()> &makeView,
                                           const QSize &size)
{
    QChartView *view = nullptr;
    QSize pixels;
    work.onGuiThread([&]() {
        view = makeView();
        pixels = sizeOffscreen(view, size);
    });
    // Laying out and painting a picture for a page each take the GUI thread
    // about as long as the window may wait: two steps.
    work.onGuiThread([&]() {
        if (!pixels.isEmpty())
            view->grab();
    });
    QImage image;
    work.onGuiThread([&]() {
        if (!pixels.isEmpty())
            image = renderOnscreenChartToImage(view, pixels);
        delete view;
        view = nullptr;
    });
    // Steps the runner no longer ran (the application quitting) leave the
    // view to the GUI thread, which deletes it as it next turns.
    if (view)
        view->deleteLater();
    return image;
}

QSize CurveChartRenderer::sizeOffscreen(QChartView *view, const QSize &size)
{
    const QSize pixels(side(size.width() * double(m_dpi) * INCHES_TO_MM),
                       side(size.height() * double(m_dpi) * INCHES_TO_MM));
    const QSize widget(side(size.width() * m_scaleFactor), side(size.height() * m_scaleFactor));
    // Checked before the view is touched: a refused size leaves it as it was.
    if (!view || !isRenderableSize(pixels) || !isRenderableSize(widget)) {
        qWarning() << "Chart not rendered: image" << pixels << "from layout" << widget;
        return QSize();
    }
    view->resize(widget);
    view->setBackgroundBrush(Qt::NoBrush);
    if (QChart *chart = view->chart()) {
        if (chart->layout())
            chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->setBackgroundRoundness(0);
    }
    return pixels;
}

QImage CurveChartRenderer::renderOnscreenChartToImage(QChartView *view, const QSize &size)
{
    if (!view || !isRenderableSize(size)) {
        qWarning() << "Chart not rendered: image" << size;
        return QImage();
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        qWarning() << "Chart not rendered: no memory for an image of" << size;
        return image;
    }
    const int dotsPerMeter = int(m_dpi * INCHES_TO_METERS);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    view->render(&painter, QRectF(image.rect()), view->rect(), Qt::IgnoreAspectRatio);
    painter.end();
    return image;
}

QImage CurveChartRenderer::renderOnscreenChartToImage(QChartView *view, int inches)
{
    if (!view)
        return QImage();
    const int target = side(double(inches) * m_dpi);
    if (target <= 0 || view->size().isEmpty()) {
        qWarning() << "Chart not rendered:" << inches << "in at" << m_dpi << "dpi of a view of" << view->size();
        return QImage();
    }
    // QSize::scaled with Qt::KeepAspectRatioByExpanding, in 64 bits: a
    // squeezed view would overflow an int before the size check saw it.
    const qint64 width = view->width();
    const qint64 height = view->height();
    const qint64 wide = qint64(target) * width / height;
    const qint64 tall = qint64(target) * height / width;
    const QSize size = wide >= target ? QSize(int(qMin<qint64>(wide, MAX_IMAGE_SIDE + 1)), target)
                                      : QSize(target, int(qMin<qint64>(tall, MAX_IMAGE_SIDE + 1)));
    return renderOnscreenChartToImage(view, size);
}

int CurveChartRenderer::dpi() const
{
    return m_dpi;
}

void CurveChartRenderer::setDpi(const int &dpi)
{
    m_dpi = dpi;
}

double CurveChartRenderer::scaleFactor() const
{
    return m_scaleFactor;
}

void CurveChartRenderer::setScaleFactor(const double &scaleFactor)
{
    m_scaleFactor = scaleFactor;
}
