#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class RebuildScheduler;

// Lets the models of one page rebuild once per event-loop turn while the
// page is visible and not at all while it is hidden (another page current,
// another tab): the first show after a change rebuilds once. Watches the
// page's show and hide events; a child of the page.
class ResultsRebuildSuspender : public QObject
{
public:
    ResultsRebuildSuspender(QWidget *page, const QList<RebuildScheduler *> &schedulers);
    ~ResultsRebuildSuspender() override;

    void addScheduler(RebuildScheduler *scheduler, std::function<bool()> wanted = {});
    void update();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Watched
    {
        QPointer<RebuildScheduler> scheduler;
        std::function<bool()> wanted;
    };

    QWidget *m_page;
    QList<Watched> m_schedulers;
};
