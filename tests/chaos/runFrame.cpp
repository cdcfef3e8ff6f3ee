// One frame of the chaos run, played and checked.
#include "tests/chaos/runFrame.h"

#include <algorithm>

#include "sim/host/simHost.h"
#include "tests/chaos/frameChecks.h"
#include "tests/chaos/runReport.h"

namespace chaos {
namespace {

// What the world keeps a record of and nothing reads back: cleared every frame so that a long
// run's memory measures the plug-in and the host, not the length of the run.
void trimWorld(const RunState& run) {
    sim::World& world = sim::world();
    world.explosions.clear();
    world.bullets.clear();
    world.shapeTestAnswers.clear();
    // A stopped effect answers as not live whether or not the world still remembers it.
    std::erase_if(world.effects, [](const auto& entry) { return !entry.second.live; });
    if (run.options.tracePath.empty()) {
        sim::trace().records.clear();
    }
}

// The frame's native calls, in order, into the account of the plug-in's record.
void accountFrame(RunState& run) {
    const auto& records = sim::trace().records;
    const std::int64_t second = sim::calendarSeconds();
    run.frameCalls = FrameCalls{};
    for (std::size_t i = run.frameStart; i < records.size(); ++i) {
        addToFrame(run.frameCalls, records[i], account(run.account, records[i], second));
    }
}

}  // namespace

void runOneFrame(RunState& run) {
    trimWorld(run);
    const Slots before = readSlots();
    const std::size_t violationsBefore = sim::violations().size();
    run.frameStart = sim::trace().records.size();
    sim::runFrames(1);
    run.midFrameActions.endFrame(sim::hostFrame());
    ++run.summary.framesRun;

    if (sim::violations().size() > violationsBefore) {
        fail(run, "no simulator violation", sim::violations()[violationsBefore]);
        return;
    }
    Target& target = run.target;
    const std::optional<PluginRecord> record = target.pluginRecord();
    if (record && (record->bulletCount < 0 || record->bulletCount > 1000)) {
        fail(run, "bulletCount within 0 and 1000", "bulletCount is " + std::to_string(record->bulletCount));
        return;
    }
    if (target.countsAllocations() && target.pluginAllocations() != 0) {
        fail(run, "no heap allocation by the plug-in's own code",
             std::to_string(target.pluginAllocations()) +
                 " allocation(s) on the script thread outside the host, the first of " +
                 std::to_string(target.firstPluginAllocationSize()) + " bytes");
        return;
    }
    if (run.checkingFrames) {
        accountFrame(run);
        checkAccount(run, record);
        if (!run.summary.failure) {
            checkFrame(run, before);
        }
    }
}

}  // namespace chaos
