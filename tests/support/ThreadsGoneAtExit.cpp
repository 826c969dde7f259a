// Linked into every test program of a sanitizer build.
//
// Qt starts its threads detached: QThread::wait() returns once run() has
// finished, while the thread itself is still tearing down its stack and
// thread-local storage. The leak checker runs at exit and, from a helper
// thread, reads every thread's stack and TLS; one that is being unmapped
// under it crashes the checker ("Tracer caught signal 11") and fails a test
// that passed. Handlers registered with atexit() after the sanitizer's own
// run before it, so this one waits, briefly, until only the main thread is
// left or the count of threads stops falling.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <dirent.h>

namespace {

int threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return 1;
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count;
}

void waitForExitingThreads()
{
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(5);
    int last = threadCount();
    auto lastChange = steady_clock::now();
    while (last > 1 && steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(milliseconds(5));
        const int now = threadCount();
        if (now != last) {
            last = now;
            lastChange = steady_clock::now();
        } else if (steady_clock::now() - lastChange > milliseconds(300)) {
            // What is left is idle, not exiting: its memory stays mapped.
            break;
        }
    }
}

const int registered = std::atexit(waitForExitingThreads);

} // namespace
