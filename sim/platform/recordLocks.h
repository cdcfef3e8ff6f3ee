// The key records' lock as the simulator runs it: the plug-in's spin lock, and a watcher that a test
// sets to run code at each of its steps, so a message lands exactly between a query's steps.
#pragma once

#include <atomic>
#include <functional>

namespace sim {

enum class LockStep {
    aboutToTake,  // before the spin, on the thread that will take the lock
    taken,
    released,  // after the word is free again
    tickRead,  // a tick count read (word is null): places the reading among the lock's steps
};

// The watcher runs on the thread that takes the step, and not for the steps its own code takes
// (a message it delivers). An empty watcher stops watching.
using LockWatcher = std::function<void(LockStep step, const std::atomic<bool>* word)>;
void watchRecordLocks(LockWatcher watcher);

// The platform backend reports each step through this.
void noteLockStep(LockStep step, const std::atomic<bool>* word);

}  // namespace sim
