// The replay, record and convert commands. They need the native build (record and replay its seams
// wrapped, which only its link does: cmake/recordedSeams.cmake); the Windows cinderhoof-sim.exe says so.
#include "sim/cli/replayCommand.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifndef _WIN32
#include "diagnostic/traceFormat.h"
#include "sim/replay/nativeModule.h"
#include "sim/replay/replaySession.h"
#include "sim/replay/seamDispatch.h"
#include "sim/replay/traceReader.h"
#include "sim/replay/traceRecords.h"
#include "sim/report/gameStory.h"
#include "sim/report/storyFile.h"
#endif

#include <fstream>

namespace sim {
namespace {

constexpr int exitReplayed = 0;
constexpr int exitDiverged = 1;
constexpr int exitUnusable = 2;  // a wrong command line, or a trace damaged, cut short, of another version or DLL

const char* const replayUsage =
    "usage:\n"
    "  cinderhoof-sim replay TRACE [--dll PATH] [--partial]\n"
    "      plays the plug-in, built natively from these sources, on the answers a diagnostic trace\n"
    "      (Cinderhoof-trace.bin) recorded: each call it makes must be the next one recorded.\n"
    "      --dll: the CinderhoofDiagnostic.asi the trace must come from (by default the one the\n"
    "      windows preset built from these sources); --partial: replay a trace cut short (the game\n"
    "      crashed or was still running) up to its last whole frame\n"
    "  cinderhoof-sim record FILE TRACE [--dll PATH] [run's options]\n"
    "      plays a scenario file natively with the recorder on, writing TRACE as the diagnostic\n"
    "      DLL would; --dll: the file whose SHA-256 the trace opens with (cinderhoof-sim itself\n"
    "      by default)\n"
    "  cinderhoof-sim convert TRACE OUT.jsonl\n"
    "      writes the story report tells of a trace as the JSON lines of run --trace: its calls and\n"
    "      events, one a line, the names and the state at each frame's end they give\n"
    "exit codes of replay:\n"
    "  0  the whole trace replayed: every call as recorded\n"
    "  1  the plug-in diverged: the frame and both calls are named\n"
    "  2  a wrong command line, or a trace that is damaged, cut short, of another format\n"
    "     version or from another DLL\n";

#ifndef _WIN32
std::string defaultDll() {
#ifdef CINDERHOOF_DIAGNOSTIC_DLL_DEFAULT
    return CINDERHOOF_DIAGNOSTIC_DLL_DEFAULT;
#else
    return "";
#endif
}
#endif

}  // namespace

#ifdef _WIN32
int replayCommand(const std::vector<std::string>&) {
    std::cerr << "cinderhoof-sim replay: the replay plays the native build of the plug-in; run the native "
                 "cinderhoof-sim (build/host/cinderhoof-sim)\n";
    return exitUnusable;
}

int convertCommand(const std::vector<std::string>&) {
    std::cerr << "cinderhoof-sim convert: run the native cinderhoof-sim (build/host/cinderhoof-sim)\n";
    return exitUnusable;
}

std::optional<int> startRecording(std::vector<std::string>&) {
    std::cerr << "cinderhoof-sim record: recording a scenario's run is done by the native cinderhoof-sim; under Wine, "
                 "play CinderhoofDiagnostic.asi with run --asi\n";
    return exitUnusable;
}
#else
int replayCommand(const std::vector<std::string>& args) {
    std::string tracePath;
    std::string dllPath = defaultDll();
    bool dllGiven = false;
    replay::ReplayOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << replayUsage;
            return exitReplayed;
        }
        if (arg == "--partial") {
            options.partial = true;
        } else if (arg == "--dll" && i + 1 < args.size()) {
            dllPath = args[++i];
            dllGiven = true;
        } else if (arg.starts_with("--") || !tracePath.empty()) {
            std::cerr << "cinderhoof-sim replay: unexpected argument '" << arg << "'\n" << replayUsage;
            return exitUnusable;
        } else {
            tracePath = arg;
        }
    }
    if (tracePath.empty()) {
        std::cerr << "cinderhoof-sim replay: name the trace to replay (Cinderhoof-trace.bin)\n" << replayUsage;
        return exitUnusable;
    }
    const replay::TraceFile trace = replay::checkTraceFile(tracePath);
    const std::string where = "cinderhoof-sim replay: " + tracePath + ": ";
    if (trace.otherVersion) {
        std::cerr << "cinderhoof-sim replay: " << trace.problem << '\n';
        return exitUnusable;
    }
    if (trace.damaged) {
        std::cerr << where << trace.problem << "; it cannot be replayed: ask for the trace again, copied whole\n";
        return exitUnusable;
    }

    // The trace names the DLL that recorded it by its SHA-256; this build stands for the diagnostic
    // DLL built from the same sources.
    Sha256 expected{};
    if (dllPath.empty() || !sha256OfFile(dllPath.c_str(), expected)) {
        std::cerr << where << "cannot read " << (dllPath.empty() ? std::string("the diagnostic DLL") : dllPath)
                  << " to check that the trace comes from the DLL these sources build: "
                  << (dllGiven ? "check the path"
                               : "build it (cmake --build --preset windows) or name it with --dll PATH")
                  << '\n';
        return exitUnusable;
    }
    if (expected != trace.dll) {
        std::cerr << where << "recorded by the DLL with SHA-256 " << replay::hexDigest(trace.dll) << ", but " << dllPath
                  << " has SHA-256 " << replay::hexDigest(expected);
        // A trace of `record` names the native cinderhoof-sim that recorded it.
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        Sha256 own{};
        if (!error && sha256OfFile(self.c_str(), own) && own == trace.dll) {
            std::cerr << ": it was recorded by this native cinderhoof-sim (record), not by a DLL: replay it with --dll "
                      << self.string() << " (build/host/cinderhoof-sim)\n";
        } else {
            std::cerr << ": replay it on the sources of the release that recorded it (its SHA256SUMS lists that "
                         "fingerprint), or name that release's CinderhoofDiagnostic.asi with --dll; a trace that "
                         "cinderhoof-sim record made names the native build: --dll build/host/cinderhoof-sim\n";
        }
        return exitUnusable;
    }
    if (!trace.whole) {
        const std::string cut = trace.problem.empty() ? "cut short after frame " + std::to_string(trace.lastFrame)
                                                      : trace.problem;
        if (!options.partial) {
            std::cerr << where << (trace.ended.empty() ? cut : trace.ended)
                      << (trace.ended.empty() ? ": the game crashed or was still running when it was copied" : "")
                      << ". Its frames up to " << trace.lastFrame << " are whole; replay them with --partial\n";
            return exitUnusable;
        }
        std::cout << "the trace was cut short; replaying its whole frames, up to frame " << trace.lastFrame << '\n';
    }
    replay::useSeamLayer(replay::SeamLayer::replay);
    const replay::ReplayOutcome outcome = replay::replayTrace(trace, options, std::cout);
    replay::useSeamLayer(replay::SeamLayer::simulator);
    if (outcome.exitCode == exitReplayed) {
        std::cout << outcome.message << "\nREPLAYED\n";
    } else {
        std::cout << outcome.message << "\n"
                  << (outcome.exitCode == exitDiverged ? "DIVERGED" : "NOT REPLAYED") << '\n';
    }
    return outcome.exitCode;
}

int convertCommand(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0].starts_with("--") || args[1].starts_with("--")) {
        std::cerr << "cinderhoof-sim convert: name the trace and the JSON lines file to write\n" << replayUsage;
        return exitUnusable;
    }
    const replay::TraceFile trace = replay::checkTraceFile(args[0]);
    // As report refuses it: a damaged trace tells nothing.
    if (trace.otherVersion || trace.damaged) {
        std::cerr << "cinderhoof-sim convert: " << args[0] << ": " << trace.problem
                  << (trace.damaged ? "; nothing is converted from it: ask for the trace again, copied whole" : "")
                  << '\n';
        return exitUnusable;
    }
    std::ofstream out(args[1], std::ios::binary);
    if (!out) {
        std::cerr << "cinderhoof-sim convert: cannot write " << args[1]
                  << ": check the folder exists and is writable\n";
        return exitUnusable;
    }
    // The story report tells of the trace, as a file: report tells it the same as the trace itself.
    std::string changed;
    const GameRecordPass pass = [&trace, &changed](const std::function<void(TraceRecord&)>& take) {
        return replay::eachTraceRecord(trace, take, changed);
    };
    GameFrames frames;
    frames.scriptFirstTick = trace.scriptFirstTick;
    bool read = numberGameFrames(pass, frames);
    if (read) {
        StoryWriter writer(out, StoryHeader{gameStoryName, frames.frameMs, frames.frames});
        read = tellGameStory(pass, frames, writer);
    }
    out.close();
    if (!read) {
        std::cerr << "cinderhoof-sim convert: " << changed << '\n';
        return exitUnusable;
    }
    if (!out) {
        std::cerr << "cinderhoof-sim convert: writing " << args[1] << " failed: is the disk full?\n";
        return exitUnusable;
    }
    if (!trace.problem.empty()) {
        std::cerr << "cinderhoof-sim convert: " << args[0] << ": " << trace.problem
                  << "; its whole frames were converted\n";
    }
    return exitReplayed;
}

std::optional<int> startRecording(std::vector<std::string>& args) {
    std::vector<std::string> run;
    std::string tracePath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dll" && i + 1 < args.size()) {
            replay::setRecordedModuleFile(args[++i]);
        } else if (!args[i].starts_with("--") && run.size() == 1 && tracePath.empty()) {
            tracePath = args[i];
        } else {
            run.push_back(args[i]);
        }
    }
    if (run.empty() || tracePath.empty()) {
        std::cerr << "cinderhoof-sim record: name the scenario file and the trace to write\n" << replayUsage;
        return exitUnusable;
    }
    // The recorder opens the trace where the diagnostic DLL's variable for tests names it.
    const std::string absolute = std::filesystem::absolute(tracePath).string();
    setenv(traceFormat::fileVariable, absolute.c_str(), 1);
    replay::useSeamLayer(replay::SeamLayer::recorder);
    args = run;
    return std::nullopt;
}
#endif

}  // namespace sim
