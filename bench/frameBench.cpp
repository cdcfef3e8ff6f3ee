// The plug-in's own cost in a transformed frame: the real loop iteration against a reference that
// replays exactly the same native calls, settings reads and clock reads through the same simulated
// host and platform, with no logic around them.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratioReporter.h"
#include "input/settings.h"
#include "platform/platform.h"
#include "plugin/scriptMain.h"
#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/platform/recordLocks.h"
#include "sim/platform/simFiles.h"
#include "state/scriptState.h"

#ifdef CINDERHOOF_BENCH_RECORDED
#include "diagnostic/recorder.h"
#endif

namespace {

// One host call of a recorded frame, with stable storage for what its pointers point at.
struct RecordedCall {
    bool listPeds = false;
    bool readsSetting = false;
    std::uint64_t hash = 0;
    std::vector<std::uint64_t> args;
    std::vector<std::unique_ptr<std::string>> texts;
    bool takesGameText = false;  // drawText: its text is what the replayed literalText handed out
    bool makesGameText = false;
};

std::vector<RecordedCall> recorded;
// The tick count reads of the recorded frame (the key queries' GetTickCount): calls to the platform
// like the settings reads, so the reference makes them too.
int clockReads = 0;
std::uint64_t scratch[16][8];
int pedBuffer[1024];

// A transformed player on horseback, armed and shooting at a wall, with `peds` peds whose
// bullets land at the player's feet.
void setUpTransformedFrame(int peds) {
    sim::resetHost();
    sim::resetFiles();
    sim::resetPluginState();
    scriptState.transformed = true;
    sim::World& world = sim::world();
    sim::giveHorse(world);
    sim::giveRevolver(world);
    sim::Entity& player = sim::playerEntity(world);
    player.shooting = true;
    world.boxes.push_back(sim::Box{{-50, 30, 0}, {50, 31, 40}, "wall"});
    for (int i = 0; i < peds; ++i) {
        sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"),
                                          {static_cast<float>(i % 32), -10.0f, 1.0f});
        ped.target = world.player;
        ped.lastImpact = player.position;
    }
    // The first frames start the flames; from then on every frame does the same work.
    for (int i = 0; i < 3; ++i) {
        runFrame();
    }
}

void clearFrameRecords() {
    sim::World& world = sim::world();
    world.explosions.clear();
    world.bullets.clear();
    world.texts.clear();
    world.gameTexts.clear();
    world.lights.clear();
}

void recordOneFrame() {
    recorded.clear();
    sim::trace().records.clear();
    sim::trace().enabled = true;
    clockReads = 0;
    sim::watchRecordLocks([](sim::LockStep step, const std::atomic<bool>*) {
        if (step == sim::LockStep::tickRead) ++clockReads;
    });
    runFrame();
    sim::watchRecordLocks({});
    sim::trace().enabled = false;
    clearFrameRecords();
    for (const sim::TraceRecord& record : sim::trace().records) {
        if (record.kind == sim::RecordKind::event && !record.is(sim::Event::worldGetAllPeds) &&
            !record.is(sim::Event::profileRead)) {
            continue;
        }
        RecordedCall call;
        call.listPeds = record.is(sim::Event::worldGetAllPeds);
        call.readsSetting = record.is(sim::Event::profileRead);
        if (call.readsSetting) {
            call.texts.push_back(std::make_unique<std::string>(record.texts.at(0)));
            call.texts.push_back(std::make_unique<std::string>(record.texts.at(1)));
            call.args = record.args;
        }
        call.hash = record.hash;
        call.args = record.args;
        call.takesGameText = record.is(sim::Native::drawText);
        call.makesGameText = record.is(sim::Native::literalText);
        const sim::NativeRow* row = record.kind == sim::RecordKind::event ? nullptr : sim::findNative(record.hash);
        std::size_t pointerSlot = 0;
        for (std::size_t i = 0; row != nullptr && i < call.args.size(); ++i) {
            const char type = i < sim::fixedArgCount(*row) ? row->argTypes[i] : '.';
            if (type == 's' || type == '.') {
                call.texts.push_back(std::make_unique<std::string>(record.texts[i]));
                call.args[i] = reinterpret_cast<std::uintptr_t>(call.texts.back()->c_str());
            } else if (sim::outSlotCount(type) != 0) {
                call.args[i] = reinterpret_cast<std::uintptr_t>(scratch[pointerSlot++ % 16]);
            }
        }
        recorded.push_back(std::move(call));
    }
    sim::trace().records.clear();
}

void replayOneFrame() {
    std::uint64_t gameText = 0;
    for (RecordedCall& call : recorded) {
        if (call.listPeds) {
            benchmark::DoNotOptimize(worldGetAllPeds(pedBuffer, 1024));
            continue;
        }
        if (call.readsSetting) {
            benchmark::DoNotOptimize(platformReadProfileInt(call.texts[0]->c_str(), call.texts[1]->c_str(),
                                                            static_cast<std::int32_t>(call.args[0]), settingsPath));
            continue;
        }
        if (call.takesGameText) {
            call.args[0] = gameText;
        }
        nativeInit(call.hash);
        for (const std::uint64_t slot : call.args) {
            nativePush64(slot);
        }
        const std::uint64_t* result = nativeCall();
        if (call.makesGameText) {
            gameText = result[0];
        }
        benchmark::DoNotOptimize(result);
    }
    for (int i = 0; i < clockReads; ++i) {
        benchmark::DoNotOptimize(platformTickCount());
    }
}

void pluginFrame() {
    runFrame();
    clearFrameRecords();
}

void replayedFrame() {
    replayOneFrame();
    clearFrameRecords();
}

// One transformed frame of the plug-in against the replay of the calls it made.
void transformedFrame(benchmark::State& state) {
    setUpTransformedFrame(static_cast<int>(state.range(0)));
    recordOneFrame();
    state.counters["calls"] = static_cast<double>(recorded.size() + static_cast<std::size_t>(clockReads));
    const int block = state.range(0) >= 1024 ? 4 : 64;
    measureRatio(
        state, block, [] { pluginFrame(); }, [] { replayedFrame(); });
    state.counters["violations"] = static_cast<double>(sim::violations().size());
}

// The two sides for callgrind to count (tools/bench names them in --toggle-collect): kept out of
// line so that each is one function whose inclusive cost is exactly its frames.
[[gnu::noinline]] void countedPluginFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        pluginFrame();
    }
}

[[gnu::noinline]] void countedReplayedFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        replayedFrame();
    }
}

#ifdef CINDERHOOF_BENCH_RECORDED
// The diagnostic build's frame: the same loop iteration with the recorder between the plug-in and
// the host, and the recorder's work at the frame's end (its block written to the trace and flushed).
[[gnu::noinline]] void countedRecordedFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        pluginFrame();
        endRecordedFrame();
    }
}

// `--count PEDS FRAMES` in the recorded build: the same set-up, then the recorder on, warmed, counted.
int countRecordedFrames(int peds, int frames) {
    if (peds < 0 || frames < 1) {
        std::fprintf(
            stderr, "cinderhoof_recorded_frame_bench: --count takes the peds (0 or more) and the frames (1 or more)\n");
        return 2;
    }
    setUpTransformedFrame(peds);
    recordOneFrame();  // as the plain side does before it counts: it leaves the simulator's own trace off
    beginRecording(nullptr);
    if (!recordingActive()) {
        std::fprintf(
            stderr,
            "cinderhoof_recorded_frame_bench: the trace could not be opened (CINDERHOOF_TRACE_FILE names it)\n");
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        pluginFrame();
        endRecordedFrame();
    }
    countedRecordedFrames(frames);
    std::printf("peds %d, frames %d, recorded, violations %zu\n", peds, frames, sim::violations().size());
    return sim::violations().empty() ? 0 : 1;
}
#endif

// `--count PEDS FRAMES`: the same set-up and recording as the timed case, a few frames of each
// side to warm them (first calls that allocate or bind), then FRAMES of each in the counted
// functions. Prints the calls a frame makes and fails if the host saw a violation.
[[maybe_unused]] int countFrames(int peds, int frames) {
    if (peds < 0 || frames < 1) {
        std::fprintf(stderr, "cinderhoof_frame_bench: --count takes the peds (0 or more) and the frames (1 or more)\n");
        return 2;
    }
    setUpTransformedFrame(peds);
    recordOneFrame();
    for (int i = 0; i < 3; ++i) {
        pluginFrame();
        replayedFrame();
    }
    countedPluginFrames(frames);
    countedReplayedFrames(frames);
    std::printf("peds %d, frames %d, calls a frame %zu, violations %zu\n", peds, frames,
                recorded.size() + static_cast<std::size_t>(clockReads), sim::violations().size());
    return sim::violations().empty() ? 0 : 1;
}

}  // namespace

// Medians of several repetitions: the machines these run on are shared and noisy.
BENCHMARK(transformedFrame)->Arg(0)->Arg(64)->Arg(1024)->Repetitions(3)->ReportAggregatesOnly(true);

// The timed rows are shown beside the goal, not held to it: tools/bench holds the frame to 1.05 in
// the instructions callgrind counts through `--count`, which the simulator's code layout does not sway.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--count") {
#ifdef CINDERHOOF_BENCH_RECORDED
        return countRecordedFrames(std::atoi(argv[2]), std::atoi(argv[3]));
#else
        return countFrames(std::atoi(argv[2]), std::atoi(argv[3]));
#endif
    }
    return runRatioBenchmarks(
        argc, argv,
        {
            {"transformed frame, 0 counting peds, against its bare native calls: time, for information",
             "transformedFrame/0", 0},
            {"transformed frame, 64 counting peds, against its bare native calls: time, for information",
             "transformedFrame/64", 0},
            {"transformed frame, 1024 counting peds, against its bare native calls: time, for information",
             "transformedFrame/1024", 0},
        });
}
