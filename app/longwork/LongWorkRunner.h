#pragma once

#include <functional>

// What runs a piece of long work, as the work sees it through LongWork:
// whether the user cancelled, where progress goes, and a way onto the GUI
// thread. The app's runner (BackgroundTask) shows a progress dialog; the
// core knows this interface only.
class LongWorkRunner
{
public:
    virtual ~LongWorkRunner() = default;

    // Safe from any thread.
    virtual bool isCancelRequested() const = 0;
    // Safe from any thread. A maximum of 0 shows a busy bar.
    virtual void setProgress(int current, int maximum) = 0;
    // From the work: runs step on the GUI thread and returns once it ran.
    // Called on the GUI thread, step runs at once. A runner that stopped the
    // work (the application quitting) returns without running step, the
    // work cancelled.
    virtual void runOnGuiThread(const std::function<void()> &step) = 0;
};
