#pragma once

#include <functional>

class LongWorkRunner;

// What a piece of long work (a report writer) sees of the runner it runs
// under: whether the user cancelled, where its progress goes, and the steps
// that must run on the GUI thread. Made without a runner (a writer called
// plainly on the GUI thread, as tests and benchmarks do) it runs every step
// at once and never cancels. A copy belongs to one piece of work; the
// runner outlives the run.
class LongWork
{
public:
    LongWork() = default;
    explicit LongWork(LongWorkRunner *runner);

    bool isCancelled() const;
    // Progress counted in steps: the number the work expects, then one
    // advance() per step done. Expecting none shows a busy bar.
    void expectSteps(int steps);
    // Makes room for steps more than those counted so far, where the
    // work learns of them late.
    void expectMore(int steps);
    void advance();
    // Runs step on the GUI thread and returns once it ran; a step the
    // runner skipped (the application quitting) leaves the work cancelled,
    // so what the step would have made is looked at after isCancelled().
    void onGuiThread(const std::function<void()> &step) const;

private:
    void report() const;

    LongWorkRunner *m_runner = nullptr;
    int m_expected = 0;
    int m_done = 0;
};
