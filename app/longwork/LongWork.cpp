/*
 * Counts a work's steps and passes progress, cancel checks and GUI-thread steps to its runner.
 * Without a runner, each call does nothing or runs the step inline.
 */
#include "LongWork.h"

#include "LongWorkRunner.h"

#include <QtGlobal>

LongWork::LongWork(LongWorkRunner *runner)
    : m_runner(runner)
{
}

bool LongWork::isCancelled() const
{
    return m_runner && m_runner->isCancelRequested();
}

void LongWork::expectSteps(int steps)
{
    m_expected = qMax(0, steps);
    m_done = 0;
    report();
}

void LongWork::expectMore(int steps)
{
    // With 3 done and 5 expected, expectMore(4) raises the expected count to 7.
    m_expected = qMax(m_expected, m_done + steps);
    report();
}

void LongWork::advance()
{
    ++m_done;
    report();
}

void LongWork::onGuiThread(const std::function<void()> &step) const
{
    if (m_runner)
        m_runner->runOnGuiThread(step);
    else
        step();
}

void LongWork::report() const
{
    // The count is clamped, so extra advances show a full bar.
    if (m_runner)
        m_runner->setProgress(qMin(m_done, m_expected), m_expected);
}
