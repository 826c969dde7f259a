// Draws the program's own toolbar and button icons as PNG files (48 x 48,
// the status icons 16 x 16), so
// that no image comes from a third-party icon set. Run by hand after a
// change; the results are committed in app/resources.
//
//   drawicons <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

namespace {

const int SIZE = 48;

void drawOpenFolder(QPainter &p)
{
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(4, 12);
    back.lineTo(17, 12);
    back.lineTo(21, 16);
    back.lineTo(40, 16);
    back.lineTo(40, 38);
    back.lineTo(4, 38);
    back.closeSubpath();
    p.setPen(QPen(QColor(143, 89, 2), 1.5));
    p.setBrush(QColor(193, 125, 17));
    p.drawPath(back);

    // A sheet of paper standing in it.
    p.setPen(QPen(QColor(136, 138, 133), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 19, 28, 16));

    // The open front flap, tilted towards the viewer.
    QPainterPath front;
    front.moveTo(2, 24);
    front.lineTo(36, 24);
    front.lineTo(44, 24);
    front.lineTo(39, 40);
    front.lineTo(5, 40);
    front.closeSubpath();
    QLinearGradient gradient(0, 24, 0, 40);
    gradient.setColorAt(0, QColor(252, 233, 79));
    gradient.setColorAt(1, QColor(237, 212, 0));
    p.setPen(QPen(QColor(196, 160, 0), 1.5));
    p.setBrush(gradient);
    p.drawPath(front);
}

void drawApproval(QPainter &p)
{
    // A rosette: a circle with a scalloped rim, and a check mark.
    QPainterPath rosette;
    const QPointF centre(24, 24);
    const int points = 16;
    for (int i = 0; i <= 2 * points; ++i) {
        const double angle = M_PI * i / points;
        const double radius = (i % 2 == 0) ? 22 : 19;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            rosette.moveTo(at);
        else
            rosette.lineTo(at);
    }
    rosette.closeSubpath();
    p.setPen(QPen(QColor(78, 154, 6), 1.5));
    p.setBrush(QColor(115, 210, 22));
    p.drawPath(rosette);

    p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 15, 15);

    QPainterPath check;
    check.moveTo(15, 25);
    check.lineTo(21.5, 31.5);
    check.lineTo(33, 17);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(check);
}

void drawHandWithPen(QPainter &p)
{
    // A signature stroke under a pen held at an angle.
    QPainterPath signature;
    signature.moveTo(4, 40);
    signature.cubicTo(9, 30, 12, 46, 17, 38);
    signature.cubicTo(21, 31, 23, 44, 28, 39);
    p.setPen(QPen(QColor(32, 74, 135), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(signature);
    p.setPen(QPen(QColor(136, 138, 133), 1.2));
    p.drawLine(QPointF(3, 44), QPointF(44, 44));

    p.save();
    p.translate(29, 35);
    p.rotate(-50);
    // Nib.
    QPainterPath nib;
    nib.moveTo(0, 0);
    nib.lineTo(6, -3);
    nib.lineTo(6, 3);
    nib.closeSubpath();
    p.setPen(QPen(QColor(46, 52, 54), 1));
    p.setBrush(QColor(186, 189, 182));
    p.drawPath(nib);
    // Barrel.
    p.setBrush(QColor(52, 101, 164));
    p.setPen(QPen(QColor(32, 74, 135), 1));
    p.drawRoundedRect(QRectF(6, -3.5, 24, 7), 2, 2);
    p.restore();

    // The hand: a rounded palm and fingers gripping the barrel.
    p.setPen(QPen(QColor(143, 89, 2), 1.2));
    p.setBrush(QColor(252, 205, 160));
    QPainterPath hand;
    hand.moveTo(33, 20);
    hand.cubicTo(36, 14, 44, 14, 46, 20);
    hand.cubicTo(47, 26, 44, 31, 39, 31);
    hand.cubicTo(36, 31, 34, 29, 35, 27);
    hand.cubicTo(32, 27, 31, 23, 33, 20);
    p.drawPath(hand);
    p.drawEllipse(QPointF(34.5, 24.5), 3, 2.2);
}

// The small status icons of the plate map and the group dialog, 16 x 16.
void drawHighPriority(QPainter &p)
{
    p.setPen(QPen(QColor(164, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.8, 3, 2.4, 6.5), 1, 1);
    p.drawEllipse(QRectF(6.8, 10.8, 2.4, 2.4));
}

void drawOk(QPainter &p)
{
    p.setPen(QPen(QColor(30, 110, 30), 1));
    p.setBrush(QColor(60, 170, 60));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.2, 8.3);
    tick.lineTo(7, 11);
    tick.lineTo(11.8, 5.2);
    p.drawPath(tick);
}

void drawAttention(QPainter &p)
{
    p.setPen(QPen(QColor(150, 110, 0), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 200, 30));
    QPainterPath triangle;
    triangle.moveTo(8, 0.8);
    triangle.lineTo(15.3, 14.8);
    triangle.lineTo(0.7, 14.8);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(7, 5, 2, 5.5), 0.8, 0.8);
    p.drawEllipse(QRectF(7, 11.6, 2, 2));
}

bool writeIcon(const QString &path, const std::function<void(QPainter &)> &draw, int size = SIZE)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: drawicons <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    struct Icon
    {
        QString name;
        std::function<void(QPainter &)> draw;
        int size;
    };
    const QList<Icon> icons = {
        {QStringLiteral("Open Folder-48.png"), drawOpenFolder, SIZE},
        {QStringLiteral("icons8-Approval-48.png"), drawApproval, SIZE},
        {QStringLiteral("Hand With Pen-48.png"), drawHandWithPen, SIZE},
        {QStringLiteral("High Priority-16.png"), drawHighPriority, 16},
        {QStringLiteral("Ok-16.png"), drawOk, 16},
        {QStringLiteral("Attention-16.png"), drawAttention, 16},
    };
    for (const auto &icon : icons) {
        const QString path = out.filePath(icon.name);
        if (!writeIcon(path, icon.draw, icon.size)) {
            err << "could not write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
