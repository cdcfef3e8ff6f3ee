// The chaos run from start to end: the host's clock and the settings file chosen, the random frames
// (each one's events thrown, then the frame played and checked), the quiet tail, and the trace kept.
#include "tests/chaos/chaosRun.h"

#include <algorithm>
#include <fstream>

#include "sim/host/simHost.h"
#include "sim/report/storyFile.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/quietTail.h"
#include "tests/chaos/runFrame.h"
#include "tests/chaos/runReport.h"
#include "tests/chaos/runState.h"

namespace chaos {
namespace {

void setUp(RunState& run) {
    Random& random = run.random;
    sim::HostConfig config;
    config.frameMs = random.pick<std::uint32_t>({1, 5, 16, 16, 20, 20, 20, 33, 33, 50, 99, 100, 160});
    switch (random.below(4)) {
        case 0: config.startTick = 0xFFFFFFFFu - random.below(200'000); break;  // wraps soon
        case 1: config.startTick = random.below(10'000); break;                 // just booted
        default: config.startTick = static_cast<std::uint32_t>(random.next()); break;
    }
    config.calendarStartSeconds = 1'600'000'000 + static_cast<std::int64_t>(random.below(400'000'000));
    run.target.reset(config);
    sim::trace().sinks.push_back(&run.midFrameActions);
    note(run, "frame length " + std::to_string(config.frameMs) + " ms, start tick " + hex32(config.startTick) +
                  ", calendar second " + std::to_string(config.calendarStartSeconds));
    startingSettings(run);
    run.target.load();
}

// In this order, every frame: the order is part of what a seed replays.
void throwEvents(RunState& run) {
    run.scribbledThisFrame = false;
    keyEvents(run);
    settingsEvents(run);
    editEvents(run);
    pedEvents(run);
    playerEvents(run);
    faultEvents(run);
}

void finish(RunState& run) {
    run.summary.absorptions = run.account.absorptions;
    run.summary.spits = run.account.spits;
    if (!run.options.tracePath.empty()) {
        std::ofstream out(run.options.tracePath);
        for (const sim::TraceRecord& record : sim::trace().records) sim::writeTraceRecordJson(record, out);
    }
    run.midFrameActions.clear();
    run.target.unload();
}

}  // namespace

RunSummary runChaos(const RunOptions& options, Target& target) {
    RunState run(options, target);
    setUp(run);
    const std::uint64_t tail = options.frames >= 600 ? std::min<std::uint64_t>(2000, options.frames / 10) : 0;
    const std::uint64_t randomFrames = options.frames - tail;
    for (std::uint64_t i = 0; i < randomFrames && !run.summary.failure; ++i) {
        throwEvents(run);
        runOneFrame(run);
    }
    if (!run.summary.failure && tail > 0) {
        quietTail(run, tail);
    }
    finish(run);
    return run.summary;
}

}  // namespace chaos
