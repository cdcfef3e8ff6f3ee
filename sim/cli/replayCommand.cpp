// The replay, record and convert commands. They need the native build (record and replay its seams
// wrapped, which only its link does: cmake/recordedSeams.cmake); the Windows cinderhoof-sim.exe says so.
#include "sim/cli/replayCommand.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "sim/cli/commandFiles.h"
#include "sim/cli/gameTrace.h"
#include "sim/cli/outputFile.h"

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

namespace sim {
namespace {

// Also what convert returns on success, and the code by which replayCommand recognises that
// reading the arguments ended the command without an error.
constexpr int exitReplayed = 0;
constexpr int exitDiverged = 1;
constexpr int exitUnusable = 2;  // a wrong command line, or a trace damaged, cut short, of another version or DLL

// Printed by replayCommand only when readArguments itself ends the command with code 0; a wrong
// command line does not bring it up.
const char* const replayExitCodes =
    "exit codes of replay:\n"
    "  0  the whole trace replayed: every call as recorded\n"
    "  1  the plug-in diverged: the frame and both calls are named\n"
    "  2  a wrong command line, or a trace that is damaged, cut short, of another format\n"
    "     version or from another DLL\n";

const OptionSpec partialOption{"--partial", "", "",
                               "a trace cut short (the game crashed or was still running): its whole frames, up to "
                               "the last"};

}  // namespace

const CommandSpec& replaySpec() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid; convertSpec does the same.
    static const CommandSpec declared{
        "replay",
        {"TRACE"},
        false,
        "name the trace to replay (Cinderhoof-trace.bin)",
        "      plays the plug-in, built natively from these sources, on the answers a diagnostic trace\n"
        "      (Cinderhoof-trace.bin) recorded: each call it makes must be the next one recorded\n",
        {{"--dll", "PATH", "the path of the DLL",
          "the CinderhoofDiagnostic.asi the trace must come from (by default the one the windows preset built "
          "from these sources; for a trace of record, the cinderhoof-sim that recorded it)"},
         partialOption},
        {}};
    return declared;
}

const CommandSpec& convertSpec() {
    static const CommandSpec declared{
        "convert",
        {"TRACE", "OUT.jsonl"},
        false,
        "name the trace and the JSON lines file to write",
        "      writes the story report tells of a diagnostic trace as the JSON lines of run --trace:\n"
        "      its calls and events, one a line, the names and the state at each frame's end they give\n",
        {partialOption},
        {}};
    return declared;
}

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

// The same signature as the native one, so a caller needs no platform check: it gets false, with
// the reason already written to err.
bool startRecording(const std::string&, const std::string&, std::ostream& err) {
    err << "cinderhoof-sim record: recording a scenario's run is done by the native cinderhoof-sim; under Wine, "
           "play CinderhoofDiagnostic.asi with run --asi\n";
    return false;
}

// Nothing to undo here, since startRecording switches no layer on this platform.
void stopRecording() {}
#else
// Goes from the cheapest refusal to the costliest step: arguments, input files, the trace's own
// state, the DLL's fingerprint, whether the trace is whole, and only then the replay. Each check
// relies on the ones before it, so trace.dll is compared only once the trace is known to be
// undamaged and of this version.
int replayCommand(const std::vector<std::string>& args) {
    Arguments read;
    // A value means the command is over already, with that exit code; an empty optional means the
    // operands and options in `read` can be used.
    if (const std::optional<int> code = readArguments(replaySpec(), args, read, std::cout, std::cerr)) {
        if (*code == exitReplayed) std::cout << replayExitCodes;
        return *code;
    }
    const std::string& tracePath = read.operands[0];
    const bool dllGiven = read.has("--dll");
#ifdef CINDERHOOF_DIAGNOSTIC_DLL_DEFAULT
    const std::string dllPath = dllGiven ? read.value("--dll") : CINDERHOOF_DIAGNOSTIC_DLL_DEFAULT;
#else
    const std::string dllPath = read.value("--dll");
#endif
    const bool partial = read.has("--partial");  // replay a trace cut short up to its last whole frame
    std::vector<CommandFile> inputs{{"", tracePath, "a trace"}};
    // Only a path the user gave is checked as an input. A default DLL that is not there gets past
    // this point and is refused at the hashing below, where the message says how to build it.
    if (dllGiven) inputs.push_back({"--dll", dllPath, "a DLL"});
    if (!checkInputs("replay", inputs, std::cerr)) return exitUnusable;
    const replay::TraceFile trace = replay::checkTraceFile(tracePath);
    const std::string where = "cinderhoof-sim replay: " + tracePath + ": ";
    if (trace.otherVersion) return refuseCommand(std::cerr, "replay", cutShort(trace.problem));
    if (trace.damaged) {
        return refuseCommand(std::cerr, "replay",
                             tracePath + ": " + cutShort(trace.problem) + "; it cannot be replayed: " + trace.advice);
    }

    // The trace names the DLL that recorded it by its SHA-256; this build stands for the diagnostic
    // DLL built from the same sources.
    Sha256 expected{};
    // The empty path is tested first, so no hash is tried without a name; the message then says
    // "the diagnostic DLL" in place of a path.
    if (dllPath.empty() || !sha256OfFile(dllPath.c_str(), expected)) {
        std::cerr << where << "cannot read " << (dllPath.empty() ? std::string("the diagnostic DLL") : dllPath)
                  << " to check that the trace comes from the DLL these sources build: "
                  << (dllGiven ? "check the path"
                               : "build it (cmake --build --preset windows) or name it with --dll PATH")
                  << '\n';
        return exitUnusable;
    }
    // Both fingerprints are printed in full, so the user can tell which side is the unexpected
    // one.
    if (expected != trace.dll) {
        std::cerr << where << "recorded by the DLL with SHA-256 " << replay::hexDigest(trace.dll) << ", but " << dllPath
                  << " has SHA-256 " << replay::hexDigest(expected);
        // A trace of `record` names the native cinderhoof-sim that recorded it.
        std::error_code error;
        // The link leads to the running executable. Its hash is taken only to choose the advice:
        // if it equals the trace's fingerprint, the message names this very file for --dll. If the
        // link or the file cannot be read, the general advice is given; the trace is refused
        // either way.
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
    // Comes after the fingerprint check, so a trace from another DLL is refused for that reason
    // even with --partial. With a last whole frame of 120, the refusal says that the frames up to
    // 120 are whole; with --partial the same number is announced and the replay goes on.
    if (!trace.whole) {
        if (!partial) {
            return refuseCommand(std::cerr, "replay",
                                 tracePath + ": " + cutShort(replay::whyCutShort(trace)) + ". Its frames up to " +
                                     std::to_string(trace.lastFrame) + " are whole; replay them with --partial");
        }
        std::cout << "the trace was cut short; replaying its whole frames, up to frame " << trace.lastFrame << '\n';
    }
    // The layer is a setting that outlasts this call, so it is put back to the simulator straight
    // after the replay. A return added between the two switches would leave the replay layer in
    // use.
    replay::useSeamLayer(replay::SeamLayer::replay);
    const replay::ReplayOutcome outcome = replay::replayTrace(trace, std::cout);
    replay::useSeamLayer(replay::SeamLayer::simulator);
    // The last line printed is the verdict: REPLAYED for 0, DIVERGED for 1, NOT REPLAYED for any
    // other code. The same code is then returned, so the text and the exit status agree.
    if (outcome.exitCode == exitReplayed) {
        std::cout << outcome.message << "\nREPLAYED\n";
    } else {
        std::cout << outcome.message << "\n"
                  << (outcome.exitCode == exitDiverged ? "DIVERGED" : "NOT REPLAYED") << '\n';
    }
    return outcome.exitCode;
}

// Refuses what it can before the output is opened, then writes the story through an OutputFile, so
// the name the user gave is taken only by a finished story. Unlike replay it compares no DLL
// fingerprint, as it only reads the records and runs nothing against them.
int convertCommand(const std::vector<std::string>& args) {
    Arguments read;
    if (const std::optional<int> code = readArguments(convertSpec(), args, read, std::cout, std::cerr)) return *code;
    const std::string& tracePath = read.operands[0];
    const std::string& outPath = read.operands[1];
    const std::vector<CommandFile> inputs{{"", tracePath, "the trace it converts"}};
    // The output is checked together with the input, and before either is opened.
    if (!checkInputs("convert", inputs, std::cerr) ||
        !checkOutputs("convert", inputs, {{"", outPath, ""}}, std::cerr)) {
        return exitUnusable;
    }
    const replay::TraceFile trace = replay::checkTraceFile(tracePath);
    if (trace.otherVersion || trace.damaged) {
        return refuseCommand(std::cerr, "convert",
                             tracePath + ": " + cutShort(trace.problem) + "; nothing is converted: " + trace.advice);
    }
    // Cut short, it is refused as report refuses it; with --partial its whole frames are converted.
    if (!trace.whole && !read.has("--partial")) {
        return refuseCommand(std::cerr, "convert",
                             tracePath + ": " + cutShort(replay::whyCutShort(trace)) + ". Its frames up to " +
                                 std::to_string(trace.lastFrame) + " are whole; convert them with --partial");
    }
    // From here to close(), a return destroys `out` unfinished: its temporary file is removed and
    // an old file at outPath stays. This is why the refusals below need no cleanup of their own.
    OutputFile out;
    if (!out.open(outPath)) return refuseCommand(std::cerr, "convert", "cannot write " + outPath + ": " + out.error());
    // The story report tells of the trace, as a file: report tells it the same as the trace itself.
    std::string changed;
    const GameRecordPass pass = passOver(trace, changed);
    GameFrames frames;
    // The frames are worked out before the writer is made, because the story's header carries
    // their length and number. If this step or the telling below gives false, `told` ends false
    // and the command is refused with the text in `changed`.
    bool told = gameFramesOf(trace, pass, frames);
    if (told) {
        StoryWriter writer(out.stream(), StoryHeader{gameStoryName, frames.frameMs, frames.frames});
        // A story of a trace cut short says so at its start, and report tells it.
        if (!trace.whole) {
            writer.note({0, "the game's trace was cut short after the script's frame " +
                                std::to_string(trace.lastFrame) +
                                " (the game crashed or was still running): this story, converted with --partial, "
                                "ends at its last whole frame"});
        }
        told = tellGameStory(pass, frames, writer);
    }
    // Not told when the file changed while it was read: the unfinished output goes with `out`.
    if (!told) return refuseCommand(std::cerr, "convert", cutShort(changed));
    // A full disk may show up only here, at the last flush, so the result must be tested before
    // success is reported. The writer's scope has ended by now, so nothing more reaches the
    // stream.
    if (!out.close()) {
        return refuseCommand(std::cerr, "convert",
                             "cannot write " + outPath + ": " + out.error() +
                                 ": free some space or name another place; a file already there is left as it was");
    }
    // Said only once the output is in place, and on the error stream; the exit code is still 0,
    // because --partial asked for this.
    if (!trace.whole) {
        std::cerr << "cinderhoof-sim convert: " << tracePath << ": cut short after frame " << trace.lastFrame
                  << "; its whole frames were converted\n";
    }
    return exitReplayed;
}

// Gives false only when a DLL was named and fails its check, and then nothing has been changed. An
// empty dllPath skips both the check and the naming of the module. The layer is switched last, so
// the recorder finds the module and the trace's path already set.
bool startRecording(const std::string& tracePath, const std::string& dllPath, std::ostream& err) {
    if (!dllPath.empty()) {
        if (!checkInputs("record", {{"--dll", dllPath, "a DLL"}}, err)) return false;
        replay::setRecordedModuleFile(dllPath);
    }
    // The recorder opens the trace where the diagnostic DLL's variable for tests names it.
    std::error_code error;
    // Made absolute so that a later change of the working folder cannot move the trace.
    const std::string absolute = std::filesystem::absolute(tracePath, error).string();
    // The 1 replaces a value the variable already has in the environment, so the path given to
    // this call wins.
    setenv(traceFormat::fileVariable, absolute.c_str(), 1);
    replay::useSeamLayer(replay::SeamLayer::recorder);
    return true;
}

// Only the layer goes back; the environment variable and the module file set by startRecording
// stay as they are until the next recording sets them.
void stopRecording() { replay::useSeamLayer(replay::SeamLayer::simulator); }
#endif

}  // namespace sim
