#include "ResultsRebuildSuspender.h"

#include "RebuildScheduler.h"

#include <QEvent>
#include <QWidget>

ResultsRebuildSuspender::ResultsRebuildSuspender(QWidget *page, const QList<RebuildScheduler *> &schedulers)
    : QObject(page)
    , m_page(page)
{
    for (RebuildScheduler *scheduler : schedulers) {
        if (!scheduler)
            continue;
        scheduler->setCoalescing(true);
        m_schedulers << scheduler;
    }
    page->installEventFilter(this);
    update();
}

ResultsRebuildSuspender::~ResultsRebuildSuspender() = default;

bool ResultsRebuildSuspender::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    return QObject::eventFilter(watched, event);
}

void ResultsRebuildSuspender::update()
{
    const bool hidden = !m_page->isVisible();
    for (const QPointer<RebuildScheduler> &scheduler : m_schedulers) {
        if (scheduler)
            scheduler->setSuspended(hidden);
    }
}
