// cinderhoof-sim: plays scenario files against the plug-in in the simulator and tells what happened,
// and writes the settings file the plug-in creates on its first start.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/cli/asiRun.h"
#include "sim/cli/outputFile.h"
#include "sim/cli/outputPaths.h"
#include "sim/cli/replayCommand.h"
#include "sim/cli/reportCommand.h"
#include "sim/cli/runProgress.h"
#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/record/printableText.h"
#include "sim/record/utf8Path.h"
#include "sim/report/scenarioCallLog.h"
#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"

namespace {

// The same four codes close the usage text, so a change here needs one there. Their numbers are
// not an order of severity: runSeveral ranks them with a table of its own.
constexpr int exitPassed = 0;
constexpr int exitFailed = 1;          // an expectation, a violation or a statement that could not be applied
constexpr int exitUsage = 2;           // a wrong command line, a scenario file with a mistake, a file not written
constexpr int exitNothingChecked = 3;  // a scenario without an 'expect' line: a clean run proves nothing

const char* const usage = "usage:\n"
                          "  cinderhoof-sim run FILE [--trace FILE.jsonl] [--svg FILE.svg] [--timeline FILE.txt]\n"
                          "                 [--quiet] [--check-calls | --approve] [--calls FILE.calls] [--asi PATH]\n"
                          "      plays a scenario file, prints what happened, checks its 'expect' lines.\n"
                          "      Several files (run scenarios/*.txt) play one by one, then one line per file\n"
                          "      and the worst exit code; --quiet, --check-calls, --approve and --asi apply to\n"
                          "      each, --trace, --svg, --timeline and --calls only to a single file.\n"
                          "      --trace: the run's story as JSON lines, which `report` tells again;\n"
                          "      --timeline: what happened, as printed, to a file of its own\n"
                          "      --check-calls: the plug-in's calls must be those of the approved log next to\n"
                          "      FILE (showcase.txt: showcase.calls); --approve: this run's calls become that log;\n"
                          "      --calls: writes this run's calls to a file of your choice\n"
                          "      --asi: plays it on that Cinderhoof.asi, a DLL built for Windows, under Wine\n"
                          "  cinderhoof-sim default-ini FILE [--force]\n"
                          "      writes the Cinderhoof.ini that the plug-in creates when it starts without one;\n"
                          "      an existing FILE is replaced only with --force\n"
                          "  cinderhoof-sim replay TRACE [--dll PATH] [--partial]\n"
                          "      plays the plug-in on a diagnostic trace's recorded answers (replay --help)\n"
                          "  cinderhoof-sim record FILE TRACE [--dll PATH] [run's options]\n"
                          "      plays a scenario file, recording its trace as the diagnostic DLL does\n"
                          "  cinderhoof-sim report TRACE [--timeline FILE.txt] [--svg FILE.svg]\n"
                          "      tells a saved trace again: run --trace's JSON lines, the same timeline and picture\n"
                          "      as the run's; a diagnostic trace (Cinderhoof-trace.bin), the plug-in's calls and\n"
                          "      the rules they break. Prints the timeline unless --timeline names a file\n"
                          "  cinderhoof-sim convert TRACE OUT.jsonl\n"
                          "      writes the story report tells of a diagnostic trace, as run --trace's JSON lines\n"
                          "exit codes:\n"
                          "  0  passed: every expectation met, no rule broken\n"
                          "  1  failed: an expectation not met, a statement that could not be applied, or a rule of\n"
                          "     the game the plug-in broke\n"
                          "  2  a wrong command line, a scenario file that cannot be read or has a mistake, or an\n"
                          "     output file that cannot be written\n"
                          "  3  nothing was checked: the scenario has no 'expect' line (and nothing else failed)\n";

// A path's last part, the file's own name.
std::string fileNameOf(const std::string& path) {
    // Both separators count, so Windows paths work too. For "scenarios/showcase.txt" the slash is
    // at 9 and the name starts at 10; without a separator the whole string is the name, and a path
    // that ends in one gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

std::string seconds(double value) { return sim::secondsText(value); }

// Whether the file can be written, found out before the run so a long run is not wasted: opens it
// for appending (which leaves an existing file as it is) and removes it again if it was not there.
bool checkWritable(const std::string& option, const std::string& path) {
    // Passing an error_code keeps the filesystem calls from throwing. Its value is not read: a
    // path that cannot be examined goes on to fopen, which gives the reason.
    std::error_code error;
    // A named pipe is opened once, when the run starts: opening it here would wait for its reader.
    if (std::filesystem::is_fifo(sim::utf8Path(path), error)) return true;
    if (std::filesystem::is_directory(sim::utf8Path(path), error)) {
        std::cerr << "cinderhoof-sim run: " << option << " " << path << " is a directory: name a file to write\n";
        return false;
    }
    // Asked before the fopen below, since "ab" creates a missing file and the answer would then be
    // yes every time.
    const bool existed = std::filesystem::exists(sim::utf8Path(path), error);
    // The C standard does not oblige fopen to set errno, so it is cleared first; a zero afterwards
    // selects the general wording instead of a stale reason.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        std::cerr << "cinderhoof-sim run: cannot write " << option << " " << path << ": "
                  << (errno != 0 ? std::strerror(errno) : "it cannot be opened")
                  << ": check that its folder exists and is writable\n";
        return false;
    }
    std::fclose(file);
    if (!existed) std::filesystem::remove(sim::utf8Path(path), error);
    // A file is written beside it first and renamed into place once whole: its folder must take it.
    if (std::filesystem::is_regular_file(sim::utf8Path(path), error) || !existed) {
        // For run.svg this tries run.svg.partial, the name OutputFile::open builds for a plain
        // path. A device such as /dev/null exists but is no regular file, so it skips this step,
        // just as OutputFile writes it in place.
        const std::string partial = sim::partialPathOf(path);
        errno = 0;
        std::FILE* trial = std::fopen(partial.c_str(), "ab");
        if (trial == nullptr) {
            std::cerr << "cinderhoof-sim run: cannot write " << option << " " << path << ": its folder does not take "
                      << "the file " << partial << " it is written to first ("
                      << (errno != 0 ? std::strerror(errno) : "it cannot be opened")
                      << "): check that the folder is writable\n";
            return false;
        }
        std::fclose(trial);
        // Removed whether or not it was there before: the name belongs to unfinished output, and
        // OutputFile would empty such a file on opening it anyway.
        std::filesystem::remove(sim::utf8Path(partial), error);
    }
    return true;
}

// Writes the contents in one go through OutputFile, so an existing file at the path is replaced
// only once the new text is complete, and stays as it was when a write fails.
bool writeFile(const std::string& path, const std::string& contents) {
    sim::OutputFile file;
    if (file.open(path)) file.stream() << contents;
    // One test covers the whole sequence: if open failed, nothing was streamed and close returns
    // false with the reason open kept; otherwise it reports a failed write, flush, close or
    // rename.
    if (!file.close()) {
        std::cerr << "cinderhoof-sim: cannot write " << path << ": " << file.error() << '\n';
        return false;
    }
    return true;
}

// One output file of a run. The option is a plain pointer that outputsOf fills with string
// literals, so it needs no owner; the path is a copy.
struct Output {
    const char* option;
    std::string path;
};

// An output may be neither an input (the scenario, the DLL) nor another output, however the paths
// are spelt: the run would replace an input, or two outputs would write over each other.
bool checkOutputsApart(const std::string& scenarioPath, const std::string& asiPath, const std::vector<Output>& outputs,
                       const sim::CallLogRequest& calls) {
    // Compared even when neither --check-calls nor --approve is given: for showcase.txt, `--calls
    // showcase.calls` is refused in either case, so a run cannot replace the approved log by this
    // route. Only the reason in the message changes.
    const std::string approved = sim::approvedCallLogPath(scenarioPath);
    // Empty without --asi, and the comparison below is skipped whenever this is empty, so a native
    // run is not held against a simulator it does not use.
    const std::string windowsSimulator = asiPath.empty() ? std::string() : sim::windowsSimulatorPath();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        if (sim::sameFile(output.path, scenarioPath)) {
            std::cerr << "cinderhoof-sim run: " << output.option << " " << output.path
                      << " is the scenario file itself, which the run would replace: name another file\n";
            return false;
        }
        if (!asiPath.empty() && sim::sameFile(output.path, asiPath)) {
            std::cerr << "cinderhoof-sim run: " << output.option << " " << output.path
                      << " is the DLL given to --asi, which the run would replace: name another file\n";
            return false;
        }
        if (!windowsSimulator.empty() && sim::sameFile(output.path, windowsSimulator)) {
            std::cerr << "cinderhoof-sim run: " << output.option << " " << output.path
                      << " is the Windows simulator that plays the DLL given to --asi, an input of the run, which "
                         "the run would replace: name another file\n";
            return false;
        }
        // Only --approve writes the approved log, and only after a run that passed.
        if (sim::sameFile(output.path, approved)) {
            std::cerr << "cinderhoof-sim run: " << output.option << " " << output.path << " is the approved call log "
                      << approved << ", which "
                      << (calls.check     ? "--check-calls reads"
                          : calls.approve ? "--approve writes"
                                          : "only --approve writes, after a run that passed")
                      << ": name another file\n";
            return false;
        }
        // Looking only at earlier outputs compares each pair once: with three of them, 1 with 0,
        // then 2 with 0 and 2 with 1. The message names the earlier one first.
        for (std::size_t j = 0; j < i; ++j) {
            if (sim::sameFile(output.path, outputs[j].path)) {
                std::cerr << "cinderhoof-sim run: " << outputs[j].option << " " << outputs[j].path << " and "
                          << output.option << " " << output.path
                          << " are the same file, which one would write over the other: give each its own file\n";
                return false;
            }
        }
    }
    return true;
}

// What `run` was asked to do.
struct RunRequest {
    // The one path that must be filled: readRunRequest refuses an empty one. In the paths below,
    // empty means the option was not given, and an empty asiPath means the native build plays.
    std::string scenarioPath;
    std::string tracePath;
    std::string svgPath;
    std::string timelinePath;
    std::string callsPath;
    std::string asiPath;
    // Leaves out the timeline and the "met" lines on stdout. Unmet expectations, errors,
    // violations, the summary and the verdict are still printed, and files are written as usual.
    bool quiet = false;
    sim::CallLogRequest calls;
};

// Reads the command line into the request; an exit code when that already ends the command (help or
// a usage mistake).
std::optional<int> readRunRequest(const std::vector<std::string>& args, RunRequest& request) {
    // The options seen so far, to refuse a repeated one. A value is skipped together with its
    // option, so it never gets in here.
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the command as soon as it is reached, so mistakes after it are not looked at,
        // while one before it is reported first.
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return exitPassed;
        }
        if (arg.starts_with("--") && !given.insert(arg).second) {
            std::cerr << "cinderhoof-sim run: " << arg << " is given twice: give it once\n" << usage;
            return exitUsage;
        }
        if (arg == "--trace" || arg == "--svg" || arg == "--calls" || arg == "--timeline") {
            // A following word that starts with "--" counts as the next option, so `--trace
            // --quiet` is a missing path and not a file called --quiet. A file with such a name
            // can be given as ./--name.
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                std::cerr << "cinderhoof-sim run: " << arg << " needs the path of the file to write after it, e.g. "
                          << arg
                          << (arg == "--svg"        ? " run.svg"
                              : arg == "--trace"    ? " run.jsonl"
                              : arg == "--timeline" ? " run.txt"
                                                    : " run.calls")
                          << "\n"
                          << usage;
                return exitUsage;
            }
            (arg == "--trace"      ? request.tracePath
             : arg == "--svg"      ? request.svgPath
             : arg == "--timeline" ? request.timelinePath
                                   : request.callsPath) = args[++i];
        } else if (arg == "--quiet") {
            request.quiet = true;
        } else if (arg == "--check-calls" || arg == "--approve") {
            (arg == "--approve" ? request.calls.approve : request.calls.check) = true;
        } else if (arg == "--asi") {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                std::cerr << "cinderhoof-sim run: --asi needs the path of the DLL to play after it, e.g. --asi "
                             "build/windows/Cinderhoof.asi\n"
                          << usage;
                return exitUsage;
            }
            request.asiPath = args[++i];
        } else if (arg.starts_with("--") || !request.scenarioPath.empty()) {
            // An unknown option and a second bare word both end here. Several scenario files do
            // not get this far, because runSeveral passes them on one at a time.
            std::cerr << "cinderhoof-sim run: unexpected argument '" << arg << "'\n" << usage;
            return exitUsage;
        } else {
            request.scenarioPath = arg;
        }
    }
    if (request.scenarioPath.empty()) {
        std::cerr << "cinderhoof-sim run: name the scenario file to play\n" << usage;
        return exitUsage;
    }
    // Checked after the loop, because the two options may come in either order and with others
    // between them.
    if (request.calls.check && request.calls.approve) {
        std::cerr << "cinderhoof-sim run: --check-calls and --approve do not go together: --check-calls compares "
                     "the calls with the approved log, --approve replaces it; give one of them\n";
        return exitUsage;
    }
    if (!request.asiPath.empty() && request.calls.approve) {
        std::cerr << "cinderhoof-sim run: --approve takes its log from the native build only; check a DLL against "
                     "the approved log with --asi PATH --check-calls\n";
        return exitUsage;
    }
    // No code means the request is complete and the command goes on.
    return std::nullopt;
}

// The outputs the request names, each with its option.
std::vector<Output> outputsOf(const RunRequest& request) {
    // The approved call log is not in this list, since no option names its path; checkOutputs
    // looks at it separately.
    std::vector<Output> outputs;
    if (!request.tracePath.empty()) outputs.push_back({"--trace", request.tracePath});
    if (!request.svgPath.empty()) outputs.push_back({"--svg", request.svgPath});
    if (!request.timelinePath.empty()) outputs.push_back({"--timeline", request.timelinePath});
    if (!request.callsPath.empty()) outputs.push_back({"--calls", request.callsPath});
    return outputs;
}

// Every output apart from the inputs and from each other, and writable; false after saying why.
bool checkOutputs(const RunRequest& request) {
    const std::vector<Output> outputs = outputsOf(request);
    // Before checkWritable, which creates and removes files for its trial: outputs that clash are
    // refused while the disk is still untouched.
    if (!checkOutputsApart(request.scenarioPath, request.asiPath, outputs, request.calls)) return false;
    if (request.calls.check || request.calls.approve) {
        const std::string approved = sim::approvedCallLogPath(request.scenarioPath);
        std::error_code error;
        // Only a folder in the log's place is refused here. A log that does not exist yet passes,
        // as it must for a first --approve.
        if (std::filesystem::is_directory(sim::utf8Path(approved), error)) {
            std::cerr << "cinderhoof-sim run: the approved call log " << approved << " is a folder, so "
                      << (request.calls.check ? "--check-calls has no log to read" : "--approve cannot write it")
                      << ": move the folder away\n";
            return false;
        }
    }
    // Stops at the first output that cannot be written, so one message is told even if several
    // would fail.
    for (const Output& output : outputs) {
        if (!checkWritable(output.option, output.path)) return false;
    }
    return true;
}

// Everything a run writes and tells as it goes: the output files, opened before it starts, and the
// sinks that the trace's records reach as they come, so no record is kept in memory however long
// the run.
struct RunWiring {
    // The calls writer's lambda holds this object's address, and wireRun puts pointers to members
    // into the run's options. The object must therefore stay where it is, neither copied nor
    // moved, until the run is over.
    RunWiring(const RunRequest& request, const sim::Scenario& scenario)
        : frames(sim::frameAt(scenario.runLengthMs(), scenario.frameMs)),
          builder(scenario.frameMs, frames),
          callsWriter(scenario.frameMs, [this](const std::string& line) { callsFile.stream() << line << '\n'; }),
          progress(request.scenarioPath, frames, scenario.frameMs) {}

    // Must stay ahead of builder and progress: members are initialised in the order of
    // declaration, whatever the constructor's list says, and both are built from this value.
    std::uint64_t frames;
    sim::TimelineBuilder builder;
    sim::ScenarioCallLog callLog;
    sim::OutputFile traceFile;
    // The files are declared before the writers that send text to them. Members are destroyed in
    // reverse order, so no writer outlives its file.
    sim::OutputFile callsFile;
    sim::CallLog callsWriter;
    std::optional<sim::StoryWriter> traceWriter;  // once its file is open
    sim::RunProgress progress;
};

// Opens the outputs (checkOutputs has passed them) and attaches the sinks to the run's options; false after saying why
// on stderr.
bool wireRun(const RunRequest& request, const sim::Scenario& scenario, RunWiring& wiring, sim::RunOptions& options) {
    // The call log is opened first and only when --check-calls or --approve asked for it. It tells
    // its own reason on stderr, so nothing is added here.
    if (request.calls.any() && !wiring.callLog.open(request.scenarioPath, scenario.frameMs, request.calls, std::cerr)) {
        return false;
    }
    // Only the trace and the calls are written while the run goes on. The picture and the timeline
    // file need the finished timeline, so tellVerdict opens those. A file whose path is empty
    // stays unopened, which its close later accepts.
    for (auto [file, path] :
         {std::pair{&wiring.traceFile, &request.tracePath}, std::pair{&wiring.callsFile, &request.callsPath}}) {
        if (!path->empty() && !file->open(*path)) {
            std::cerr << "cinderhoof-sim: cannot write " << *path << ": " << file->error() << '\n';
            return false;
        }
    }
    // With these off, the timeline has to come from wiring.builder and the files from their
    // writers, so the sinks attached below are not optional extras.
    options.keepRecords = false;
    options.keepWorldLists = false;
    // The builder listens in every run, --quiet included: the --svg and --timeline files are made
    // from its timeline even when nothing is printed.
    std::vector<sim::StorySink*> story{&wiring.builder};
    if (!request.tracePath.empty()) {
        // Made only now because it needs the stream of an open file. The header takes the bare
        // file name, so scenarios/showcase.txt is recorded as showcase.txt wherever the run was
        // started. tellVerdict later tests this optional to know whether there is a story to end.
        wiring.traceWriter.emplace(wiring.traceFile.stream(),
                                   sim::StoryHeader{fileNameOf(request.scenarioPath), scenario.frameMs, wiring.frames});
        // The address of the value inside the optional: emplacing or resetting it after this would
        // leave the story with a dangling pointer.
        story.push_back(&*wiring.traceWriter);
    }
    sim::tellStory(options, story);
    if (request.calls.any()) options.sinks.push_back(wiring.callLog.sink());
    if (!request.callsPath.empty()) options.sinks.push_back(&wiring.callsWriter);
    // The handler already in the options is copied into tell before the assignment replaces it, so
    // each frame's end runs the old handler first and then moves the progress on. As tell is
    // called without a test, this step has to stay after tellStory.
    options.onFrameEnd = [&wiring, tell = options.onFrameEnd](const sim::FrameSample& sample) {
        tell(sample);
        wiring.progress.frameDone(sample.frame);
    };
    // Without --asi the wiring is done and playDllHere is not called. With it, the DLL is attached
    // last, to options that already have their sinks and frame handler; a false answer ends the
    // command with exitUsage.
    return request.asiPath.empty() || sim::playDllHere(request.asiPath, request.scenarioPath, options, std::cerr);
}

// After the run: the outputs closed and the picture written, the expectations, errors and
// violations told, and the verdict with its exit code. A write that failed (a full disk) is told
// after the verdict, with the system's reason.
int tellVerdict(const RunRequest& request, const sim::RunResult& result, const sim::Timeline& timeline,
                RunWiring& wiring) {
    // Messages are collected instead of printed at once, so that they follow the expectations and
    // the summary. A single entry is enough to make the exit code 2, even if every expectation was
    // met.
    std::vector<std::string> unwritten;
    auto closeOutput = [&unwritten](sim::OutputFile& file, const char* option, const std::string& path) {
        if (!file.close()) {
            unwritten.push_back("cinderhoof-sim: cannot write " + std::string(option) + " " + path + ": " +
                                file.error());
        }
    };
    // The writer writes into traceFile's stream, so it has to end before that file is closed and
    // renamed into place.
    if (wiring.traceWriter) wiring.traceWriter->end(result);
    // Called without --trace too: a file that was never opened has no error, so its close succeeds
    // and adds no message.
    closeOutput(wiring.traceFile, "--trace", request.tracePath);
    // Lines that finish hands out go through the lambda in RunWiring into callsFile, so this has
    // to come before the close as well.
    if (!request.callsPath.empty()) wiring.callsWriter.finish();
    closeOutput(wiring.callsFile, "--calls", request.callsPath);
    // If open fails the drawing is skipped, but closeOutput still runs and reports the reason that
    // open kept.
    if (!request.svgPath.empty()) {
        sim::OutputFile svg;
        if (svg.open(request.svgPath)) {
            sim::writeTimelineSvg(timeline, sim::pictureTitle(fileNameOf(request.scenarioPath)), svg.stream());
        }
        closeOutput(svg, "--svg", request.svgPath);
    }
    if (!request.timelinePath.empty()) {
        sim::OutputFile text;
        if (text.open(request.timelinePath)) sim::printTimeline(timeline, text.stream());
        closeOutput(text, "--timeline", request.timelinePath);
    }

    // Turns a frame number into the scenario's time: frame 90 at 20 ms a frame is 90 * 20 / 1000 =
    // 1.8 seconds. The cast comes first so that the product is not computed in integers.
    auto timeOf = [&result](std::uint64_t frame) {
        return seconds(static_cast<double>(frame) * result.frameMs / 1000.0);
    };
    // Zero stands for "none" in two fields: lastFrame 0 is a check at one moment, and brokenAt 0
    // means that no single frame is to blame. At 20 ms a frame, frame 50 with lastFrame 100 is
    // told as a span from 1 to 2 seconds.
    for (const sim::ExpectationResult& e : result.expectations) {
        // A span check names its range, and the first frame that broke it.
        const std::string when = e.lastFrame == 0 ? "at " + timeOf(e.frame)
                                                  : "from " + timeOf(e.frame) + " to " + timeOf(e.lastFrame);
        // An empty failure text is what marks an expectation as met. Unmet ones are printed with
        // file and line even under --quiet.
        if (!e.failure.empty()) {
            std::cout << request.scenarioPath << ":" << e.line << ": " << when << " expected " << e.description
                      << (e.lastFrame == 0 ? "" : " at every frame") << ", but "
                      << (e.brokenAt == 0 ? ""
                                          : "at " + timeOf(e.brokenAt) + " (frame " + std::to_string(e.brokenAt) + ") ")
                      << e.failure << '\n';
        } else if (!request.quiet) {
            std::cout << "met: line " << e.line << ", " << when << (e.lastFrame == 0 ? "" : " (every frame)") << ": "
                      << e.description << '\n';
        }
    }
    for (const std::string& error : result.errors) {
        std::cout << error << '\n';
    }
    for (const std::string& violation : result.violations) {
        std::cout << "violation: " << violation << '\n';
    }
    // Printed in every run that gets this far, quiet or not. The count of scenario errors is added
    // only when there are some.
    std::cout << "summary: " << result.frames << " frames, " << seconds(result.lengthMs / 1000.0) << ", "
              << result.nativeCalls << " native calls, " << result.expectationsMet() << " of "
              << result.expectations.size() << " expectations met, " << result.violations.size() << " violations"
              << (result.errors.empty() ? "" : ", " + std::to_string(result.errors.size()) + " scenario errors")
              << '\n';
    // Without --check-calls or --approve the calls count as good and the log is not touched.
    // Otherwise finish is told whether the run passed, since an approved log may only come from a
    // run that did.
    const bool callsGood = !request.calls.any() || wiring.callLog.finish(result.passed(), request.quiet, std::cout);
    // Ranks above the run's own result: the command returns here with 2 and prints neither PASSED
    // nor FAILED.
    if (!unwritten.empty()) {
        for (const std::string& message : unwritten) std::cerr << message << '\n';
        std::cerr << "the outputs above were not written (a file already there is left as it was): free some space "
                     "or name another place, and run again\n";
        return exitUsage;
    }
    // Comparing the calls counts as a check, so a scenario without 'expect' lines can pass under
    // --check-calls. --approve only records, so it does not count. A failed run skips this and is
    // told as FAILED.
    if (result.passed() && callsGood && result.expectations.empty() && !request.calls.check) {
        std::cout << "NOTHING CHECKED: " << request.scenarioPath
                  << " has no 'expect' line, so this run proves nothing; add one, e.g. 'expect transformed'\n";
        return exitNothingChecked;
    }
    std::cout << (result.passed() && callsGood ? "PASSED" : "FAILED") << '\n';
    return result.passed() && callsGood ? exitPassed : exitFailed;
}

// Plays one scenario from command line to exit code. The order keeps mistakes cheap: options,
// scenario and output paths are all checked before a file is opened for the run or a frame is
// played.
int runCommand(const std::vector<std::string>& args) {
    RunRequest request;
    if (const std::optional<int> code = readRunRequest(args, request)) return *code;
    sim::Scenario scenario;
    try {
        scenario = sim::loadScenarioFile(request.scenarioPath);
    } catch (const sim::ScenarioError& error) {
        std::cerr << error.what() << '\n';
        return exitUsage;
    }
    if (!checkOutputs(request)) return exitUsage;
    // The scenario and the outputs are checked here first, so that a mistake reads as in a native run.
    if (!request.asiPath.empty()) {
        // A code means the run was played and told elsewhere, and the command ends with it. No
        // code means it is to be played in this process, where wireRun attaches the DLL.
        if (const std::optional<int> code = sim::playDllElsewhere(args, request.asiPath, std::cerr)) return *code;
    }
    for (const std::string& note : scenario.notes) std::cerr << note << '\n';
    RunWiring wiring(request, scenario);
    sim::RunOptions options;
    // On failure, outputs already opened are dropped by OutputFile's destructor: their temporary
    // files go and the files they were to replace stay.
    if (!wireRun(request, scenario, wiring, options)) return exitUsage;
    const sim::RunResult result = sim::runScenario(scenario, options);
    wiring.progress.finish();
    // Built once, after the run, and then shared by the printed timeline, the picture and the
    // timeline file, so the three agree.
    const sim::Timeline timeline = wiring.builder.finish(result);
    if (!request.quiet) {
        std::cout << "Playing " << request.scenarioPath << ": frames of " << scenario.frameMs << " ms, tick count from "
                  << scenario.startTick << ", calendar second " << scenario.calendarStartSeconds << "\n\n";
        sim::printTimeline(timeline, std::cout);
        std::cout << '\n';
    }
    return tellVerdict(request, result, timeline, wiring);
}

// `run A.txt B.txt ...`: each file played as `run` plays one, with the same options, then one line
// per file and the worst exit code (a usage mistake or an unwritten output, then a failure, then a
// run that checked nothing). The outputs of one run (--trace, --svg, --calls) are refused: each run
// would write over the last one's.
int runSeveral(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::string> options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value has to be recognised, or it would be taken for a scenario: `run A.txt
        // --svg out.svg` is one file, not two. An option that takes a value must be listed both
        // here and in readRunRequest.
        const bool takesValue = arg == "--trace" || arg == "--svg" || arg == "--timeline" || arg == "--calls" ||
                                arg == "--asi";
        if (arg.starts_with("--") || arg == "-h") {
            options.push_back(arg);
            if (takesValue && i + 1 < args.size() && !args[i + 1].starts_with("--")) options.push_back(args[++i]);
        } else {
            files.push_back(arg);
        }
    }
    // With one file or none the arguments go on unchanged, so help and every usage message come
    // from readRunRequest.
    if (files.size() < 2) return runCommand(args);
    // The list also holds the options' values, but those cannot be mistaken for an option here,
    // because only words without a leading "--" were taken as values.
    for (const std::string& option : options) {
        if (option == "--trace" || option == "--svg" || option == "--timeline" || option == "--calls") {
            std::cerr << "cinderhoof-sim run: " << option << " writes the file of one run, and " << files.size()
                      << " scenario files are given: play one file with " << option
                      << " (--quiet, --check-calls, --approve and --asi apply to each of several)\n";
            return exitUsage;
        }
#ifdef _WIN32
        if (option == "--asi") {
            std::cerr << "cinderhoof-sim run: this build plays one scenario file at a time on a DLL: give one file\n";
            return exitUsage;
        }
#endif
    }
    // Codes 0, 3 and 1 rank 0, 1 and 2, so the worst of them is 1, a failure, where the largest
    // number would give 3. Code 2 falls to the last case and ranks highest.
    const auto rank = [](int code) {
        return code == exitPassed ? 0 : code == exitNothingChecked ? 1 : code == exitFailed ? 2 : 3;
    };
    int worst = exitPassed;
    std::vector<int> codes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) std::cout << '\n';
        std::vector<std::string> one = options;
        one.push_back(files[i]);
        // Flushed before and after each run, so that the files' blocks stay in order even when
        // something other than cout writes to the same output in between.
        std::cout.flush();
        const int code = runCommand(one);
        std::cout.flush();
        codes.push_back(code);
        if (rank(code) > rank(worst)) worst = code;
    }
    std::cout << "\n" << files.size() << " scenario files:\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int code = codes[i];
        // The labels are padded to the 15 characters of the longest, NOTHING CHECKED, so that the
        // file names line up; a new label needs the same width.
        std::cout << "  "
                  << (code == exitPassed           ? "PASSED         "
                      : code == exitFailed         ? "FAILED         "
                      : code == exitNothingChecked ? "NOTHING CHECKED"
                                                   : "NOT PLAYED     ")
                  << "  " << files[i] << (code == exitUsage ? " (see its message above)" : "") << '\n';
    }
    return worst;
}

// The plug-in's own start-up writes the file, through the simulator's profile writer, which keeps
// the Windows layout ("[Settings]\r\nMuzzle Fire=1\r\n...").
int defaultIniCommand(const std::vector<std::string>& args) {
    std::string path;
    bool force = false;
    for (const std::string& arg : args) {
        // A second --force does not match here and falls to the next branch, which refuses it as
        // unexpected.
        if (arg == "--force" && !force) {
            force = true;
        } else if (arg.starts_with("--") || !path.empty()) {
            std::cerr << "cinderhoof-sim default-ini: unexpected argument '" << arg << "'\n" << usage;
            return exitUsage;
        } else {
            path = arg;
        }
    }
    if (path.empty()) {
        std::cerr << "cinderhoof-sim default-ini: name the one file to write\n" << usage;
        return exitUsage;
    }
    std::error_code error;
    // A missing file makes status report "not found" rather than throw, and then neither test
    // below applies. Links are followed, so a link to a folder is refused like the folder itself.
    const std::filesystem::file_status status = std::filesystem::status(sim::utf8Path(path), error);
    if (std::filesystem::is_directory(status)) {
        std::cerr << "cinderhoof-sim default-ini: " << path << " is a folder: name the file to write, e.g. " << path
                  << "/Cinderhoof.ini\n";
        return exitUsage;
    }
    // Only a regular file needs --force. A device or a pipe has no contents to lose, and
    // OutputFile writes to it in place.
    if (std::filesystem::is_regular_file(status) && !force) {
        std::cerr << "cinderhoof-sim default-ini: " << path
                  << " already exists and is left as it is: name a new file, or add --force to replace it\n";
        return exitUsage;
    }
    // The simulator is cleared before the plug-in loads, so that it starts without a settings
    // file, the one case in which it creates it.
    sim::resetHost();
    sim::resetFiles();
    sim::resetPluginState();
    sim::loadPlugin();
    sim::runFrames(2);
    sim::unloadPlugin();
    // Read after the plug-in is unloaded, from the simulator's files and not from the disk;
    // another reset before this would lose the text.
    const std::optional<std::string> text = sim::fileText(sim::settingsFile);
    // A broken rule during start-up also refuses the text, even if there is one. The path on disk
    // has not been touched yet, so an existing file survives.
    if (!text || !sim::violations().empty()) {
        std::cerr << "cinderhoof-sim default-ini: the plug-in did not write its settings file at start-up\n";
        return exitFailed;
    }
    // OutputFile opens in binary mode, so the "\r\n" line ends arrive as they are, also in a
    // Windows build. A write that fails gives 2, while a plug-in that wrote nothing gave 1 above.
    return writeFile(path, *text) ? exitPassed : exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    // Without a command the same text is printed but the code is 2, so that a script which lost
    // its arguments does not read it as a pass.
    if (all.empty() || all[0] == "help" || all[0] == "--help" || all[0] == "-h") {
        std::cout << usage;
        return all.empty() ? exitUsage : exitPassed;
    }
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    // What endDllRun returns is the command's exit code, and each way out of runSeveral passes
    // through it, usage mistakes included.
    if (all[0] == "run") return sim::endDllRun(runSeveral(rest));
    if (all[0] == "default-ini") return defaultIniCommand(rest);
    if (all[0] == "replay") return sim::replayCommand(rest);
    if (all[0] == "convert") return sim::convertCommand(rest);
    if (all[0] == "report") return sim::reportCommand(rest);
    if (all[0] == "record") {
        // A changeable copy: the command line that startRecording leaves in it is the one
        // runCommand plays. It goes there directly and not through runSeveral, since a recording
        // is of one scenario.
        std::vector<std::string> run = rest;
        if (const std::optional<int> code = sim::startRecording(run)) return *code;
        return runCommand(run);
    }
    std::cerr << "cinderhoof-sim: unknown command '" << all[0] << "'\n" << usage;
    return exitUsage;
}
