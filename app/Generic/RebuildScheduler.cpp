#include "RebuildScheduler.h"

#include <QMetaObject>

RebuildScheduler::RebuildScheduler(std::function<void()> rebuild, QObject *parent)
    : QObject(parent)
    , m_rebuild(std::move(rebuild))
{
}

RebuildScheduler::~RebuildScheduler() = default;

void RebuildScheduler::setCoalescing(bool coalescing)
{
    m_coalescing = coalescing;
    // Leaving coalescing must not strand a request waiting for its turn.
    if (!coalescing && m_dirty && !m_suspended)
        rebuild();
}

bool RebuildScheduler::isCoalescing() const
{
    return m_coalescing;
}

void RebuildScheduler::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    if (!suspended && m_dirty)
        rebuild();
}

bool RebuildScheduler::isSuspended() const
{
    return m_suspended;
}

bool RebuildScheduler::isDirty() const
{
    return m_dirty;
}

void RebuildScheduler::request()
{
    m_dirty = true;
    if (m_suspended)
        return;
    if (m_coalescing || m_running)
        postTurn();
    else
        rebuild();
}

void RebuildScheduler::flush()
{
    if (m_dirty && !m_running)
        rebuild();
}

void RebuildScheduler::postTurn()
{
    if (m_posted)
        return;
    m_posted = true;
    // Queued to this object: dropped with it when the model goes first.
    QMetaObject::invokeMethod(this, &RebuildScheduler::runPosted, Qt::QueuedConnection);
}

void RebuildScheduler::runPosted()
{
    m_posted = false;
    if (m_dirty && !m_suspended && !m_running)
        rebuild();
}

void RebuildScheduler::rebuild()
{
    // A request raised by the rebuild itself (a signal it sets off) waits
    // for the next turn instead of recursing.
    m_running = true;
    m_dirty = false;
    m_rebuild();
    m_running = false;
    emit rebuilt();
}
