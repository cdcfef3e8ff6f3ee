// The window thread of the stand-in host: a queue of keyboard messages and one thread handling them.
#include "sim/standin/windowThread.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace sim {
namespace {

struct WindowThread {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    std::uint64_t posted = 0;
    std::uint64_t handled = 0;
    DWORD id = 0;
    bool started = false;
};

WindowThread& window() {
    static WindowThread instance;
    return instance;
}

// The thread lives as long as the process: the harness ends with TerminateProcess.
DWORD WINAPI windowThreadMain(void*) {
    WindowThread& w = window();
    for (;;) {
        std::function<void()> deliver;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.changed.wait(lock, [&w] { return !w.queue.empty(); });
            deliver = std::move(w.queue.front());
            w.queue.pop_front();
        }
        deliver();
        {
            const std::lock_guard<std::mutex> lock(w.mutex);
            ++w.handled;
        }
        w.changed.notify_all();
    }
}

// Started by the first message, never under the loader lock: DllMain posts nothing.
std::uint64_t post(std::function<void()> deliver) {
    WindowThread& w = window();
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.started) {
            w.started = true;
            const HANDLE thread = CreateThread(nullptr, 0, windowThreadMain, nullptr, 0, &w.id);
            CloseHandle(thread);
        }
        w.queue.push_back(std::move(deliver));
        number = ++w.posted;
    }
    w.changed.notify_all();
    return number;
}

void waitFor(std::uint64_t number) {
    WindowThread& w = window();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.changed.wait(lock, [&w, number] { return w.handled >= number; });
}

// True when the caller is the window thread.
bool onWindowThread() {
    const WindowThread& w = window();
    return w.id != 0 && GetCurrentThreadId() == w.id;
}

}  // namespace

void postFromWindowThread(std::function<void()> deliver) { post(std::move(deliver)); }

void sendFromWindowThread(std::function<void()> deliver) {
    if (onWindowThread()) {
        deliver();  // already on it: a message handled now, in order
        return;
    }
    waitFor(post(std::move(deliver)));
}

void drainWindowThread() {
    std::uint64_t last = 0;
    {
        const std::lock_guard<std::mutex> lock(window().mutex);
        last = window().posted;
    }
    waitFor(last);
}

}  // namespace sim
