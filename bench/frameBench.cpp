// The plug-in's own cost in a transformed frame: the real loop iteration against references that make
// exactly the same native calls, settings reads and clock reads through the same simulated host and
// platform, with no logic around them. The limit is the frame's calls written out as straight-line
// code, generated at build time from a frame the recorder wrote (`--emit-reference`, in the recorded
// build); a replay of the calls from a table through a loop is kept beside it for information.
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
#include "tests/support/shootingScene.h"

#ifdef CINDERHOOF_BENCH_RECORDED
#include <fstream>

#include "diagnostic/recordedNatives.h"
#include "diagnostic/recorder.h"
#include "sim/replay/traceReader.h"
#else
#include "bench/straightReference.h"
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
    // shapeTestResult: its ray test is the one the replayed startShapeTest started, so that the
    // world's list of started tests is read and emptied as the plug-in's frame leaves it.
    bool takesShapeTest = false;
    bool makesShapeTest = false;
};

std::vector<RecordedCall> recorded;
// The tick count reads of the recorded frame (the key queries' GetTickCount): calls to the platform
// like the settings reads, so the reference makes them too.
int clockReads = 0;
std::uint64_t scratch[16][8];
int pedBuffer[1024];

// A transformed player on horseback, armed and shooting at a wall, with `peds` peds whose
// bullets land at the player's feet; the camera looks straight ahead or is turned as a player looking
// around turns it (up and to the left, the wall still ahead, the aim ray's angles past a quarter turn).
void setUpTransformedFrame(int peds, bool turned) {
    setUpShootingScene(peds);
    if (turned) {
        sim::world().camera.rotation = Vec3{15.0f, 0.0f, 40.0f};
    }
    // The first frames start the flames; from then on every frame does the same work.
    for (int i = 0; i < 3; ++i) {
        runFrame();
    }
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
        call.takesShapeTest = record.is(sim::Native::shapeTestResult);
        call.makesShapeTest = record.is(sim::Native::startShapeTest);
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
    std::uint64_t shapeTest = 0;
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
        if (call.takesShapeTest) {
            call.args[0] = shapeTest;
        }
        nativeInit(call.hash);
        for (const std::uint64_t slot : call.args) {
            nativePush64(slot);
        }
        const std::uint64_t* result = nativeCall();
        if (call.makesGameText) {
            gameText = result[0];
        }
        if (call.makesShapeTest) {
            shapeTest = result[0];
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

[[maybe_unused]] void replayedFrame() {
    replayOneFrame();
    clearFrameRecords();
}

#ifndef CINDERHOOF_BENCH_RECORDED
// The straight-line reference of the frame set up, generated at build time.
StraightFrame straightFrame = nullptr;

void straightReplayedFrame() {
    straightFrame();
    clearFrameRecords();
}

// The set-up, its frame recorded for the loop, and its straight-line reference found.
bool setUpBoth(int peds, bool turned) {
    setUpTransformedFrame(peds, turned);
    recordOneFrame();
    straightFrame = straightReference(peds, turned);
    return straightFrame != nullptr;
}

// One transformed frame of the plug-in against its straight-line reference (camera ahead, or turned
// when the second argument is 1).
void transformedFrame(benchmark::State& state) {
    if (!setUpBoth(static_cast<int>(state.range(0)), state.range(1) != 0)) {
        state.SkipWithError("no straight-line reference was generated for this frame");
        return;
    }
    state.counters["calls"] = static_cast<double>(recorded.size() + static_cast<std::size_t>(clockReads));
    const int block = state.range(0) >= 1024 ? 4 : 64;
    measureRatio(
        state, block, [] { pluginFrame(); }, [] { straightReplayedFrame(); });
    state.counters["violations"] = static_cast<double>(sim::violations().size());
}

// The sides for callgrind to count (tools/bench names them in --toggle-collect): kept out of line so
// that each is one function whose inclusive cost is exactly its frames.
[[gnu::noinline]] void countedPluginFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        pluginFrame();
    }
}

[[gnu::noinline]] void countedStraightFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        straightReplayedFrame();
    }
}

[[gnu::noinline]] void countedReplayedFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        replayedFrame();
    }
}

// `--count PEDS FRAMES [turned]`: the same set-up and recording as the timed case, a few frames of
// each side to warm them (first calls that allocate or bind), then FRAMES of each in the counted
// functions. Prints the calls a frame makes and fails if the host saw a violation.
int countFrames(int peds, int frames, bool turned) {
    if (peds < 0 || frames < 1) {
        std::fprintf(stderr, "cinderhoof_frame_bench: --count takes the peds (0 or more) and the frames (1 or more)\n");
        return 2;
    }
    if (!setUpBoth(peds, turned)) {
        std::fprintf(stderr,
                     "cinderhoof_frame_bench: no straight-line reference was generated for %d peds with the camera "
                     "%s: bench/CMakeLists.txt lists the frames generated\n",
                     peds, turned ? "turned" : "ahead");
        return 2;
    }
    for (int i = 0; i < 3; ++i) {
        pluginFrame();
        straightReplayedFrame();
        replayedFrame();
    }
    countedPluginFrames(frames);
    countedStraightFrames(frames);
    countedReplayedFrames(frames);
    std::printf("peds %d, camera %s, frames %d, calls a frame %zu, violations %zu\n", peds, turned ? "turned" : "ahead",
                frames, recorded.size() + static_cast<std::size_t>(clockReads), sim::violations().size());
    return sim::violations().empty() ? 0 : 1;
}

#else
// The diagnostic build's frame: the same loop iteration with the recorder between the plug-in and
// the host, and the recorder's work at the frame's end (its block written to the trace and flushed).
[[gnu::noinline]] void countedRecordedFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        pluginFrame();
        endRecordedFrame();
    }
}

// The set-up with the recorder on, as the diagnostic DLL's script starts it.
bool startRecorded(int peds, bool turned) {
    setUpTransformedFrame(peds, turned);
    recordOneFrame();  // as the plain side does before it counts: it leaves the simulator's own trace off
    beginRecording(nullptr);
    if (!recordingActive()) {
        std::fprintf(
            stderr,
            "cinderhoof_recorded_frame_bench: the trace could not be opened (CINDERHOOF_TRACE_FILE names it)\n");
        return false;
    }
    return true;
}

// `--count PEDS FRAMES` in the recorded build: the same set-up, then the recorder on, warmed, counted.
int countRecordedFrames(int peds, int frames) {
    if (peds < 0 || frames < 1) {
        std::fprintf(
            stderr, "cinderhoof_recorded_frame_bench: --count takes the peds (0 or more) and the frames (1 or more)\n");
        return 2;
    }
    if (!startRecorded(peds, false)) {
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

// A C++ string literal of a recorded text. Unlike the call log's quoting (callLog.cpp), a byte that
// does not print is written as three octal digits: a hex escape would take in the hex digits after it.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// `--emit-reference PEDS ahead|turned FUNCTION FILE`: records one frame of the set-up (after the same
// warm frames the counted sides run) and writes FUNCTION, that frame's every host and platform call in
// its order as straight-line code: each nativeInit, nativePush64 and nativeCall, the ped list, the
// settings reads, the tick and calendar reads. The text the frame's literalText hands out goes to
// its drawText, as in the plug-in; out-pointers point at scratch slots.
int emitReference(int peds, bool turned, const std::string& function, const std::string& path) {
    if (!startRecorded(peds, turned)) {
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        pluginFrame();
        endRecordedFrame();
    }
    resetRecorder();  // the trace so far closed: the next recording holds the one frame alone
    beginRecording(nullptr);
    pluginFrame();
    endRecordedFrame();
    resetRecorder();
    const char* tracePath = std::getenv("CINDERHOOF_TRACE_FILE");
    const sim::replay::TraceFile trace = sim::replay::checkTraceFile(tracePath != nullptr ? tracePath : "");
    if (trace.damaged || trace.otherVersion || !sim::violations().empty()) {
        std::fprintf(stderr, "cinderhoof_recorded_frame_bench: the recorded frame does not read back: %s\n",
                     trace.problem.c_str());
        return 1;
    }
    std::ofstream out(path);
    out << "// Generated by cinderhoof_recorded_frame_bench --emit-reference " << peds << ' '
        << (turned ? "turned" : "ahead") << ": the calls of one recorded transformed frame, in order.\n"
        << "#include \"bench/straightReference.h\"\n\n"
        << "void " << function << "() {\n"
        << "    std::uint64_t gameText = 0;\n"
        << "    std::uint64_t shapeTest = 0;\n";
    std::size_t calls = 0;
    // The last frame's records: the frames are read one at a time.
    std::vector<sim::replay::TraceEntry> entries;
    sim::replay::TraceFrames frames(trace);
    for (std::vector<sim::replay::TraceEntry> frame; frames.next(frame);) entries = frame;
    for (const sim::replay::TraceEntry& entry : entries) {
        using traceFormat::Tag;
        if (entry.frame != trace.lastFrame) {
            continue;
        }
        switch (entry.tag) {
            case Tag::tick: out << "    platformTickCount();\n"; break;
            case Tag::calendar: out << "    platformCalendarSeconds();\n"; break;
            case Tag::peds: out << "    worldGetAllPeds(straightPeds, " << entry.numbers.at(0) << ");\n"; break;
            case Tag::profileRead:
                out << "    platformReadProfileInt(" << literal(entry.texts.at(0)) << ", " << literal(entry.texts.at(1))
                    << ", " << entry.numbers.at(0) << ", " << literal(entry.texts.at(2)) << ");\n";
                break;
            case Tag::native: {
                const int native = recordedNativeIndex(entry.hash);  // the trace names only natives of the list
                const RecordedNative& row = recordedNative(static_cast<std::size_t>(native));
                const bool takesGameText = native == static_cast<int>(sim::Native::drawText);
                const bool makesGameText = native == static_cast<int>(sim::Native::literalText);
                const bool takesShapeTest = native == static_cast<int>(sim::Native::shapeTestResult);
                const bool makesShapeTest = native == static_cast<int>(sim::Native::startShapeTest);
                out << "    nativeInit(0x" << std::hex << row.hash << std::dec << "ull);\n";
                int pointer = 0;
                for (std::size_t i = 0; i < entry.arguments.size(); ++i) {
                    const sim::replay::TraceEntry::Argument& argument = entry.arguments[i];
                    out << "    nativePush64(";
                    if (i == 0 && takesGameText) {
                        out << "gameText";
                    } else if (i == 0 && takesShapeTest) {
                        out << "shapeTest";
                    } else if (argument.kind == 's' || argument.kind == '.') {
                        out << (argument.textNull ? std::string("0") : "textSlot(" + literal(argument.text) + ")");
                    } else if (argument.kind == 'v') {
                        out << "0x" << std::hex << argument.value << std::dec << "ull";
                    } else {
                        out << (argument.value != 0 ? "scratchSlot(" + std::to_string(pointer++ % 16) + ")"
                                                    : std::string("0"));
                    }
                    out << ");\n";
                }
                out << (makesGameText    ? "    gameText = nativeCall()[0];\n"
                        : makesShapeTest ? "    shapeTest = nativeCall()[0];\n"
                                         : "    nativeCall();\n");
                ++calls;
                break;
            }
            default: break;
        }
    }
    out << "}\n";
    out.close();
    if (!out || calls == 0) {
        std::fprintf(stderr, "cinderhoof_recorded_frame_bench: cannot write %s, or the frame made no native call\n",
                     path.c_str());
        return 1;
    }
    return 0;
}
#endif

}  // namespace

#ifndef CINDERHOOF_BENCH_RECORDED
// Medians of several repetitions: the machines these run on are shared and noisy.
BENCHMARK(transformedFrame)
    ->Args({0, 0})
    ->Args({64, 0})
    ->Args({1024, 0})
    ->Args({0, 1})
    ->Args({64, 1})
    ->Args({1024, 1})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
#endif

// The timed rows are shown beside the goal, not held to it: tools/bench holds the frame to 1.05 in
// the instructions callgrind counts through `--count`, which the simulator's code layout does not sway.
int main(int argc, char** argv) {
#ifdef CINDERHOOF_BENCH_RECORDED
    if (argc == 4 && std::string(argv[1]) == "--count") {
        return countRecordedFrames(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    if (argc == 6 && std::string(argv[1]) == "--emit-reference") {
        return emitReference(std::atoi(argv[2]), std::string(argv[3]) == "turned", argv[4], argv[5]);
    }
    std::fprintf(stderr, "usage: cinderhoof_recorded_frame_bench --count PEDS FRAMES\n"
                         "       cinderhoof_recorded_frame_bench --emit-reference PEDS ahead|turned FUNCTION FILE\n");
    return 2;
#else
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--count") {
        return countFrames(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 && std::string(argv[4]) == "turned");
    }
    std::vector<RatioRow> rows;
    for (const char* camera : {"ahead", "turned"}) {
        for (const int peds : {0, 64, 1024}) {
            rows.push_back({"transformed frame, " + std::to_string(peds) + " counting peds, camera " + camera +
                                ", against its straight-line calls: time, for information",
                            "transformedFrame/" + std::to_string(peds) + "/" + (camera[0] == 't' ? "1" : "0"), 0});
        }
    }
    return runRatioBenchmarks(argc, argv, rows);
#endif
}
