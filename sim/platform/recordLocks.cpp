// The simulator's backend of the record lock: the same spin as the Windows backend, each step shown
// to the watcher a test has set.
#include "sim/platform/recordLocks.h"

#include <utility>

#include "platform/platform.h"
#include "sim/host/simHost.h"

namespace sim {
namespace {

LockWatcher watcher;
thread_local bool insideWatcher = false;

}  // namespace

void watchRecordLocks(LockWatcher newWatcher) { watcher = std::move(newWatcher); }

void noteLockStep(LockStep step, const std::atomic<bool>* word) {
    if (!watcher || insideWatcher) {  // no watcher is the common case, and costs one test
        return;
    }
    const HostCodeScope hostSide;
    insideWatcher = true;
    watcher(step, word);
    insideWatcher = false;
}

}  // namespace sim

void platformTakeLock(std::atomic<bool>& word) {
    sim::noteLockStep(sim::LockStep::aboutToTake, &word);
    while (word.exchange(true, std::memory_order_acquire)) {
        // Spin: the other side holds the record for a handful of stores at most.
    }
    sim::noteLockStep(sim::LockStep::taken, &word);
}

void platformReleaseLock(std::atomic<bool>& word) {
    word.store(false, std::memory_order_release);
    sim::noteLockStep(sim::LockStep::released, &word);
}
