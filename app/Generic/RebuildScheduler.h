#pragma once

#include <QObject>

#include <functional>

// Decides when a view's model rebuilds its rows after the document changed.
// Each model owns one and asks it with request(); the scheduler runs the
// model's rebuild function:
// - off (the default, for report writers and models built without a page):
//   at once, on every request;
// - coalescing: once per turn of the event loop, however many requests came
//   in that turn (one edit often announces itself with several signals);
// - suspended (its page or stacked view hidden): not at all, only marked
//   dirty; the first resume then rebuilds once.
// A dirty model keeps answering from the rows of its last rebuild. flush()
// rebuilds a dirty model at once, for code that reads rows right after an
// edit. Widget-free: Qt Core only.
class RebuildScheduler : public QObject
{
    Q_OBJECT

public:
    explicit RebuildScheduler(std::function<void()> rebuild, QObject *parent = nullptr);
    ~RebuildScheduler() override;

    void setCoalescing(bool coalescing);
    bool isCoalescing() const;
    // Resuming rebuilds at once when a request came in meanwhile.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    // A request has not been served by a rebuild yet.
    bool isDirty() const;

    void request();
    // Rebuilds now when dirty, also while suspended.
    void flush();

signals:
    // After every rebuild the scheduler ran.
    void rebuilt();

private:
    void postTurn();
    void runPosted();
    void rebuild();

    std::function<void()> m_rebuild;
    bool m_coalescing = false;
    bool m_suspended = false;
    bool m_dirty = false;
    bool m_posted = false;
    bool m_running = false;
};
