/*
 * Draws the header button of a collapsible section and turns its mouse presses into
 * buttonClicked(). The style sheet is set once in the constructor and holds the arrow image;
 * expand and collapse rewrite that file name inside it. The press and release handlers replace
 * QToolButton's, so the button gets no pressed look and never emits clicked(). paintEvent lets the
 * style draw the control without text and then draws the text centred itself.
 */
#include "QCollapsibleWidgetButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
// Parts of resource file names; expand and collapse swap one for the other inside the style sheet.
const QString ARROW_UP = QStringLiteral("bullet_arrow_up");
const QString ARROW_DOWN = QStringLiteral("bullet_arrow_down_blue");
} // namespace

QCollapsibleWidgetButton::QCollapsibleWidgetButton(const QString &text, const QIcon &icon, QWidget *parent)
    : QToolButton(parent)
{
    initializeButton();
    initializeStyleSheet();
    setText(text);
    setIcon(icon);
}

void QCollapsibleWidgetButton::initializeButton()
{
    // Fixed height and full width; the title is drawn in a bold 10-point font.
    setMinimumHeight(25);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = font();
    bold.setPointSize(10);
    bold.setWeight(QFont::Bold);
    setFont(bold);
    // The menu-button popup mode makes the style draw the arrow area.
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void QCollapsibleWidgetButton::initializeStyleSheet()
{
    // The 24-pixel right padding keeps the text clear of the 20-pixel menu-button area. The arrow
    // starts as the blue down image, which matches a section that starts expanded.
    setStyleSheet(QStringLiteral(
        "QToolButton{background-color: #E6E6E6;color: black;border-width: 1px;border-color: gray;"
        "border-style: ridge;border-radius: 0px;padding-right: 24px;}"
        "QToolButton:pressed {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #dadbde, "
        "stop: 1 #f6f7fa);}"
        "QToolButton::menu-button {border-top-right-radius: 0px;border-bottom-right-radius: 0px;width: 20px;}"
        "QToolButton::menu-arrow {image: url(:/resources/bullet_arrow_down_blue.png);}"
        "QToolButton::menu-arrow:open {top: 1px; left: 1px;}"));
}

void QCollapsibleWidgetButton::expand()
{
    QString sheet = styleSheet();
    // A second expand finds no up-arrow name and leaves the sheet as it is; setting the sheet
    // makes Qt restyle the button.
    sheet.replace(ARROW_UP, ARROW_DOWN);
    setStyleSheet(sheet);
}

void QCollapsibleWidgetButton::collapse()
{
    QString sheet = styleSheet();
    sheet.replace(ARROW_DOWN, ARROW_UP);
    setStyleSheet(sheet);
}

void QCollapsibleWidgetButton::mousePressEvent(QMouseEvent *)
{
    // The base handler is not called, so no pressed state or press signal follows.
    m_pressed = true;
}

void QCollapsibleWidgetButton::mouseReleaseEvent(QMouseEvent *)
{
    // Only a release that follows a press on this button emits, and only once per press.
    if (!m_pressed)
        return;
    m_pressed = false;
    emit buttonClicked();
}

void QCollapsibleWidgetButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The text is taken out of the option so the style draws frame, icon and arrow area without
    // it.
    const QString text = option.text;
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    // The text is centred in a box as wide as the minimum size hint, itself
    // centred in the button.
    const int width = minimumSizeHint().width();
    const QRect rect = option.rect;
    // For a 300-pixel button (right minus left is 299) and a 120-pixel hint, the offset is (299 -
    // 120 + 1) / 2 = 90. A button narrower than the hint gives 0, and the text box starts at the
    // left edge.
    const int offset = qMax(0, (rect.right() - rect.left() - width + 1) / 2);
    painter.drawText(QRect(rect.left() + offset, rect.top(), width, rect.bottom() - rect.top() + 1),
                     Qt::AlignCenter, text);
}
