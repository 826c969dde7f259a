#include "ToolBarRows.h"

#include <QEvent>
#include <QMainWindow>
#include <QToolBar>

ToolBarRows::ToolBarRows(QMainWindow *window, const QList<QToolBar *> &bars)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    for (QToolBar *bar : bars) {
        m_bars << bar;
        bar->installEventFilter(this);
    }
    arrange();
}

ToolBarRows::~ToolBarRows() = default;

void ToolBarRows::arrange()
{
    // A hidden window has no rows to keep; one being destroyed has lost
    // its layout already.
    if (m_arranging || !m_window->isVisible() || !m_window->layout())
        return;
    m_arranging = true;
    const int width = m_window->width();
    int used = 0;
    bool first = true;
    for (const QPointer<QToolBar> &bar : std::as_const(m_bars)) {
        if (!bar || bar->isHidden() || m_window->toolBarArea(bar) != Qt::TopToolBarArea)
            continue;
        // The hint is the bar's width with every item shown; less than that
        // and the rest goes behind the extension button.
        const int wanted = bar->sizeHint().width();
        const bool breaks = !first && used + wanted > width;
        if (breaks != m_window->toolBarBreak(bar)) {
            if (breaks)
                m_window->insertToolBarBreak(bar);
            else
                m_window->removeToolBarBreak(bar);
        }
        used = breaks ? wanted : used + wanted;
        first = false;
    }
    m_arranging = false;
}

bool ToolBarRows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_window)
            arrange();
        break;
    case QEvent::Show:
        arrange();
        break;
    // A bar that gains or loses a button asks for a new layout.
    case QEvent::LayoutRequest:
    case QEvent::Hide:
        if (watched != m_window)
            arrange();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
