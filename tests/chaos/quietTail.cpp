// The quiet tail: settling the world, waiting for the loop, then measuring live allocations.
#include "tests/chaos/quietTail.h"

#include <algorithm>
#include <set>

#include "input/keyStateTable.h"
#include "sim/host/simHost.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/runFrame.h"
#include "tests/chaos/runReport.h"

namespace chaos {
namespace {

constexpr std::uint64_t tailSettleLimit = 30000;  // frames the tail may wait for a sequence to end
constexpr std::uint64_t tailWarmUp = 50;

// Nothing left that could toggle, spit or fail: every key up, the ones raw messages left down too,
// the crowd gone, the faults cleared, assets and models ready.
void quietWorld(RunState& run) {
    for (const int handle : run.burst) {
        sim::world().entities.erase(handle);
    }
    run.burst.clear();
    for (const unsigned long key : std::set<unsigned long>(run.heldKeys)) {
        keyUp(run, key, "quiet");
    }
    run.target.settleKeys();
    for (unsigned long key = 0; key < keyTableSize; ++key) {
        sim::KeyMessage up;
        up.key = key;
        up.isUpNow = 1;
        sim::sendKeyMessage(up);
    }
    sim::World& world = sim::world();
    world.faults = sim::Faults{};
    world.effectAssetReadyFrames[sim::gameHash("core")] = 0;
    world.animDictionaries.begin()->second.loadFrames = 2;
    world.switchDelayMs = 500;
    for (auto& [hash, model] : world.models) {
        model.inImage = model.valid = model.takes = true;
    }
}

}  // namespace

void quietTail(RunState& run, std::uint64_t frames) {
    note(run, "the events stop");
    run.quiet = true;
    quietWorld(run);
    if (sim::scriptEnded()) {
        return;  // a start-up error: no loop to measure
    }
    // Let a sequence in progress end, still checking every frame.
    std::uint64_t settled = 0;
    while (!run.summary.failure && settled < tailSettleLimit &&
           !(sim::scriptWaitState().sinceFrame == sim::hostFrame() && run.lastPark == Park::Loop)) {
        runOneFrame(run);
        ++settled;
    }
    if (run.summary.failure || settled == tailSettleLimit) {
        if (!run.summary.failure) {
            fail(run, "the quiet tail reaches the loop",
                 "the script did not get back to its loop within " + std::to_string(tailSettleLimit) + " frames");
        }
        return;
    }
    // From here the world is steady: trimmed each frame, no trace, nothing new.
    run.checkingFrames = false;
    Target& target = run.target;
    if (!target.countsAllocations()) {
        // This target measures no memory: the tail still runs, watched for violations.
        for (std::uint64_t i = 0; i < frames && !run.summary.failure; ++i) {
            runOneFrame(run);
        }
        run.summary.tailChecked = !run.summary.failure;
        return;
    }
    sim::trace().enabled = false;
    if (run.options.tracePath.empty()) {
        sim::trace().records.clear();
    }
    for (std::uint64_t i = 0; i < tailWarmUp && !run.summary.failure; ++i) {
        runOneFrame(run);
    }
    // Measured at frame ends, when the world is in the same state every time: neither the number
    // of live blocks nor their size may rise above where they stood.
    const std::int64_t baseline = target.liveAllocations();
    const std::int64_t baselineBytes = target.liveBytes();
    std::int64_t highest = baseline;
    std::int64_t highestBytes = baselineBytes;
    for (std::uint64_t i = tailWarmUp; i < frames && !run.summary.failure; ++i) {
        runOneFrame(run);
        highest = std::max(highest, target.liveAllocations());
        highestBytes = std::max(highestBytes, target.liveBytes());
    }
    if (!run.summary.failure && (highest > baseline || highestBytes > baselineBytes)) {
        fail(run, "memory does not grow with frames",
             "live allocations rose from " + std::to_string(baseline) + " (" + std::to_string(baselineBytes) +
                 " bytes) to " + std::to_string(highest) + " (" + std::to_string(highestBytes) + " bytes) over " +
                 std::to_string(frames - tailWarmUp) + " quiet frames");
    }
    run.summary.tailChecked = !run.summary.failure;
}

}  // namespace chaos
