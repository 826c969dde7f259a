/*
 * Turns each given non-null scheduler to coalescing and calls setSuspended on it whenever update
 * runs: suspended while the page is not visible, or while its optional wanted check returns false.
 * The page's Show and Hide events rerun update, as do the constructor and each addScheduler call,
 * so a newly added scheduler starts in the right state at once.
 */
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
        m_schedulers.append(Watched{scheduler, {}});
    }
    page->installEventFilter(this);
    update();
}

void ResultsRebuildSuspender::addScheduler(RebuildScheduler *scheduler, std::function<bool()> wanted)
{
    if (!scheduler)
        return;
    scheduler->setCoalescing(true);
    m_schedulers.append(Watched{scheduler, std::move(wanted)});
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
    for (const Watched &watched : std::as_const(m_schedulers)) {
        // A null QPointer, a scheduler already destroyed, is skipped; a scheduler without a wanted
        // check follows the page's visibility alone.
        if (watched.scheduler)
            watched.scheduler->setSuspended(hidden || (watched.wanted && !watched.wanted()));
    }
}
