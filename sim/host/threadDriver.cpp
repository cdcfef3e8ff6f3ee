// The native script driver: the script runs on a thread of its own, and a mutex and condition
// variable pass one baton between it and the host, so exactly one side runs at any time.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sim/host/scriptDriver.h"

namespace sim::driver {
namespace {

struct Baton {
    std::thread thread;
    std::thread::id scriptId;
    bool exists = false;
    std::mutex mutex;
    std::condition_variable turnChanged;
    bool scriptsTurn = false;
    // Each thread serves one script; a parked thread of an abandoned one never wakes.
    std::uint64_t generation = 0;
};

Baton& baton() {
    static Baton instance;
    return instance;
}

void threadMain(void (*body)(), std::uint64_t mine) {
    Baton& b = baton();
    {
        std::unique_lock<std::mutex> lock(b.mutex);
        b.turnChanged.wait(lock, [&b, mine] { return b.scriptsTurn && b.generation == mine; });
    }
    body();
    const std::lock_guard<std::mutex> lock(b.mutex);
    b.scriptsTurn = false;
    b.turnChanged.notify_all();
}

}  // namespace

void createScript(void (*body)()) {
    Baton& b = baton();
    const std::lock_guard<std::mutex> lock(b.mutex);
    ++b.generation;
    b.thread = std::thread(threadMain, body, b.generation);
    b.scriptId = b.thread.get_id();
    b.exists = true;
}

void resumeScript() {
    Baton& b = baton();
    std::unique_lock<std::mutex> lock(b.mutex);
    b.scriptsTurn = true;
    b.turnChanged.notify_all();
    b.turnChanged.wait(lock, [&b] { return !b.scriptsTurn; });
}

void yieldToHost() {
    Baton& b = baton();
    std::unique_lock<std::mutex> lock(b.mutex);
    const std::uint64_t mine = b.generation;
    b.scriptsTurn = false;
    b.turnChanged.notify_all();
    b.turnChanged.wait(lock, [&b, mine] { return b.scriptsTurn && b.generation == mine; });
}

bool onScript() {
    const Baton& b = baton();
    return b.exists && std::this_thread::get_id() == b.scriptId;
}

bool hasScript() { return baton().exists; }

void releaseScript() {
    Baton& b = baton();
    if (b.thread.joinable()) {
        b.thread.join();
    }
    b.exists = false;
}

void abandonScript() {
    Baton& b = baton();
    if (b.thread.joinable()) {
        b.thread.detach();
    }
    const std::lock_guard<std::mutex> lock(b.mutex);
    ++b.generation;  // the parked thread waits for its own generation, which never comes back
    b.exists = false;
}

void sendKeyboardMessage(const std::function<void()>& deliver) { deliver(); }

}  // namespace sim::driver
