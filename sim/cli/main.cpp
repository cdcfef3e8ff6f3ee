// cinderhoof-sim: plays scenario files against the plug-in in the simulator and tells what happened,
// and writes the settings file the plug-in creates on its first start.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "sim/cli/asiRun.h"
#include "sim/cli/outputFile.h"
#include "sim/cli/outputPaths.h"
#include "sim/cli/runProgress.h"
#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/record/utf8Path.h"
#include "sim/report/scenarioCallLog.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"

namespace {

constexpr int exitPassed = 0;
constexpr int exitFailed = 1;          // an expectation, a violation or a statement that could not be applied
constexpr int exitUsage = 2;           // a wrong command line, a scenario file with a mistake, a file not written
constexpr int exitNothingChecked = 3;  // a scenario without an 'expect' line: a clean run proves nothing

const char* const usage = "usage:\n"
                          "  cinderhoof-sim run FILE [--trace FILE.jsonl] [--svg FILE.svg] [--quiet]\n"
                          "                 [--check-calls | --approve] [--calls FILE.calls] [--asi PATH]\n"
                          "      plays a scenario file, prints what happened, checks its 'expect' lines.\n"
                          "      --check-calls: the plug-in's calls must be those of the approved log next to\n"
                          "      FILE (showcase.txt: showcase.calls); --approve: this run's calls become that log;\n"
                          "      --calls: writes this run's calls to a file of your choice\n"
                          "      --asi: plays it on that Cinderhoof.asi, a DLL built for Windows, under Wine\n"
                          "  cinderhoof-sim default-ini FILE\n"
                          "      writes the Cinderhoof.ini that the plug-in creates when it starts without one\n"
                          "exit codes:\n"
                          "  0  passed: every expectation met, no rule broken\n"
                          "  1  failed: an expectation not met, a statement that could not be applied, or a rule of\n"
                          "     the game the plug-in broke\n"
                          "  2  a wrong command line, a scenario file that cannot be read or has a mistake, or an\n"
                          "     output file that cannot be written\n"
                          "  3  nothing was checked: the scenario has no 'expect' line (and nothing else failed)\n";

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

// Whether the file can be written, found out before the run so a long run is not wasted: opens it
// for appending (which leaves an existing file as it is) and removes it again if it was not there.
bool checkWritable(const std::string& option, const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(sim::utf8Path(path), error)) {
        std::cerr << "cinderhoof-sim run: " << option << " " << path << " is a directory: name a file to write\n";
        return false;
    }
    const bool existed = std::filesystem::exists(sim::utf8Path(path), error);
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
    return true;
}

bool writeFile(const std::string& path, const std::string& contents) {
    sim::OutputFile file;
    if (file.open(path)) file.stream() << contents;
    if (!file.close()) {
        std::cerr << "cinderhoof-sim: cannot write " << path << ": " << file.error() << '\n';
        return false;
    }
    return true;
}

// Streams the trace to its file as the run goes, so that no record stays in memory.
class JsonTraceSink : public sim::TraceSink {
public:
    explicit JsonTraceSink(std::ostream& out) : out_(out) {}
    void record(const sim::TraceRecord& record) override { sim::writeTraceRecordJson(record, out_); }

private:
    std::ostream& out_;
};

struct Output {
    const char* option;
    std::string path;
};

// An output may be neither an input (the scenario, the DLL) nor another output, however the paths
// are spelt: the run would replace an input, or two outputs would write over each other.
bool checkOutputsApart(const std::string& scenarioPath, const std::string& asiPath, const std::vector<Output>& outputs,
                       const sim::CallLogRequest& calls) {
    const std::string approved = sim::approvedCallLogPath(scenarioPath);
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
        if ((calls.check || calls.approve) && sim::sameFile(output.path, approved)) {
            std::cerr << "cinderhoof-sim run: " << output.option << " " << output.path << " is the approved call log "
                      << approved << ", which " << (calls.check ? "--check-calls reads" : "--approve writes")
                      << ": name another file\n";
            return false;
        }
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

int runCommand(const std::vector<std::string>& args) {
    std::string scenarioPath;
    std::string tracePath;
    std::string svgPath;
    std::string callsPath;
    bool quiet = false;
    std::string asiPath;
    sim::CallLogRequest calls;
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return exitPassed;
        }
        if (arg.starts_with("--") && !given.insert(arg).second) {
            std::cerr << "cinderhoof-sim run: " << arg << " is given twice: give it once\n" << usage;
            return exitUsage;
        }
        if (arg == "--trace" || arg == "--svg" || arg == "--calls") {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                std::cerr << "cinderhoof-sim run: " << arg << " needs the path of the file to write after it, e.g. "
                          << arg
                          << (arg == "--svg"     ? " run.svg"
                              : arg == "--trace" ? " run.jsonl"
                                                 : " run.calls")
                          << "\n"
                          << usage;
                return exitUsage;
            }
            (arg == "--trace" ? tracePath : arg == "--svg" ? svgPath : callsPath) = args[++i];
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--check-calls" || arg == "--approve") {
            (arg == "--approve" ? calls.approve : calls.check) = true;
        } else if (arg == "--asi") {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                std::cerr << "cinderhoof-sim run: --asi needs the path of the DLL to play after it, e.g. --asi "
                             "build/windows/Cinderhoof.asi\n"
                          << usage;
                return exitUsage;
            }
            asiPath = args[++i];
        } else if (arg.starts_with("--") || !scenarioPath.empty()) {
            std::cerr << "cinderhoof-sim run: unexpected argument '" << arg << "'\n" << usage;
            return exitUsage;
        } else {
            scenarioPath = arg;
        }
    }
    if (scenarioPath.empty()) {
        std::cerr << "cinderhoof-sim run: name the scenario file to play\n" << usage;
        return exitUsage;
    }
    if (calls.check && calls.approve) {
        std::cerr << "cinderhoof-sim run: --check-calls and --approve do not go together: --check-calls compares "
                     "the calls with the approved log, --approve replaces it; give one of them\n";
        return exitUsage;
    }
    if (!asiPath.empty() && calls.approve) {
        std::cerr << "cinderhoof-sim run: --approve takes its log from the native build only; check a DLL against "
                     "the approved log with --asi PATH --check-calls\n";
        return exitUsage;
    }
    sim::Scenario scenario;
    try {
        scenario = sim::loadScenarioFile(scenarioPath);
    } catch (const sim::ScenarioError& error) {
        std::cerr << error.what() << '\n';
        return exitUsage;
    }
    std::vector<Output> outputs;
    if (!tracePath.empty()) outputs.push_back({"--trace", tracePath});
    if (!svgPath.empty()) outputs.push_back({"--svg", svgPath});
    if (!callsPath.empty()) outputs.push_back({"--calls", callsPath});
    if (!checkOutputsApart(scenarioPath, asiPath, outputs, calls)) return exitUsage;
    for (const Output& output : outputs) {
        if (!checkWritable(output.option, output.path)) return exitUsage;
    }
    // The scenario and the outputs are checked here first, so that a mistake reads as in a native run.
    if (!asiPath.empty()) {
        if (const std::optional<int> code = sim::playDllElsewhere(args, asiPath, std::cerr)) return *code;
    }
    for (const std::string& note : scenario.notes) std::cerr << note << '\n';

    sim::ScenarioCallLog callLog;
    if (calls.any() && !callLog.open(scenarioPath, scenario.frameMs, calls, std::cerr)) return exitUsage;

    // The files are opened before the run and the trace and the call log written as records come.
    sim::OutputFile traceFile;
    sim::OutputFile callsFile;
    for (auto [file, output] : {std::pair{&traceFile, &tracePath}, std::pair{&callsFile, &callsPath}}) {
        if (!output->empty() && !file->open(*output)) {
            std::cerr << "cinderhoof-sim: cannot write " << *output << ": " << file->error() << '\n';
            return exitUsage;
        }
    }
    sim::CallLog callsWriter(scenario.frameMs,
                             [&callsFile](const std::string& line) { callsFile.stream() << line << '\n'; });

    // The run keeps no trace records: the timeline is built, the trace written and the call log
    // kept as they come, so memory stays flat however long the run.
    const std::uint64_t frames = sim::frameAt(scenario.runLengthMs(), scenario.frameMs);
    sim::TimelineBuilder builder(sim::world(), scenario.frameMs, frames);
    JsonTraceSink traceSink(traceFile.stream());
    sim::RunProgress progress(scenarioPath, frames, scenario.frameMs);
    sim::RunOptions options;
    options.keepRecords = false;
    options.keepWorldLists = false;
    options.sinks.push_back(&builder);
    if (!tracePath.empty()) options.sinks.push_back(&traceSink);
    if (calls.any()) options.sinks.push_back(callLog.sink());
    if (!callsPath.empty()) options.sinks.push_back(&callsWriter);
    options.onNote = [&builder](const sim::ScenarioNote& note) { builder.note(note); };
    options.onFrameEnd = [&builder, &progress](const sim::FrameSample& sample) {
        builder.frameEnd(sample);
        progress.frameDone(sample.frame);
    };
    if (!asiPath.empty() && !sim::playDllHere(asiPath, scenarioPath, options, std::cerr)) return exitUsage;
    const sim::RunResult result = sim::runScenario(scenario, options);
    progress.finish();
    const sim::Timeline timeline = builder.finish(result);
    if (!quiet) {
        std::cout << "Playing " << scenarioPath << ": frames of " << scenario.frameMs << " ms, tick count from "
                  << scenario.startTick << ", calendar second " << scenario.calendarStartSeconds << "\n\n";
        sim::printTimeline(timeline, std::cout);
        std::cout << '\n';
    }

    // A write that failed (a full disk) is told after the verdict, with the system's reason.
    std::vector<std::string> unwritten;
    auto closeOutput = [&unwritten](sim::OutputFile& file, const char* option, const std::string& path) {
        if (!file.close()) {
            unwritten.push_back("cinderhoof-sim: cannot write " + std::string(option) + " " + path + ": " +
                                file.error());
        }
    };
    closeOutput(traceFile, "--trace", tracePath);
    if (!callsPath.empty()) callsWriter.finish();
    closeOutput(callsFile, "--calls", callsPath);
    if (!svgPath.empty()) {
        sim::OutputFile svg;
        if (svg.open(svgPath)) {
            const std::size_t slash = scenarioPath.find_last_of("/\\");
            sim::writeTimelineSvg(timeline,
                                  "Cinderhoof: " + scenarioPath.substr(slash == std::string::npos ? 0 : slash + 1),
                                  svg.stream());
        }
        closeOutput(svg, "--svg", svgPath);
    }

    auto timeOf = [&result](std::uint64_t frame) {
        return seconds(static_cast<double>(frame) * result.frameMs / 1000.0);
    };
    for (const sim::ExpectationResult& e : result.expectations) {
        // A span check names its range, and the first frame that broke it.
        const std::string when = e.lastFrame == 0 ? "at " + timeOf(e.frame)
                                                  : "from " + timeOf(e.frame) + " to " + timeOf(e.lastFrame);
        if (!e.failure.empty()) {
            std::cout << scenarioPath << ":" << e.line << ": " << when << " expected " << e.description
                      << (e.lastFrame == 0 ? "" : " at every frame") << ", but "
                      << (e.brokenAt == 0 ? ""
                                          : "at " + timeOf(e.brokenAt) + " (frame " + std::to_string(e.brokenAt) + ") ")
                      << e.failure << '\n';
        } else if (!quiet) {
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
    std::cout << "summary: " << result.frames << " frames, " << seconds(result.lengthMs / 1000.0) << ", "
              << result.nativeCalls << " native calls, " << result.expectationsMet() << " of "
              << result.expectations.size() << " expectations met, " << result.violations.size() << " violations"
              << (result.errors.empty() ? "" : ", " + std::to_string(result.errors.size()) + " scenario errors")
              << '\n';
    const bool callsGood = !calls.any() || callLog.finish(result.passed(), quiet, std::cout);
    if (!unwritten.empty()) {
        for (const std::string& message : unwritten) std::cerr << message << '\n';
        std::cerr << "the outputs above are incomplete: free some space or name another place, and run again\n";
        return exitUsage;
    }
    if (result.passed() && callsGood && result.expectations.empty() && !calls.check) {
        std::cout << "NOTHING CHECKED: " << scenarioPath
                  << " has no 'expect' line, so this run proves nothing; add one, e.g. 'expect transformed'\n";
        return exitNothingChecked;
    }
    std::cout << (result.passed() && callsGood ? "PASSED" : "FAILED") << '\n';
    return result.passed() && callsGood ? exitPassed : exitFailed;
}

// The plug-in's own start-up writes the file, through the simulator's profile writer, which keeps
// the Windows layout ("[Settings]\r\nMuzzle Fire=1\r\n...").
int defaultIniCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "cinderhoof-sim default-ini: name the one file to write\n" << usage;
        return exitUsage;
    }
    sim::resetHost();
    sim::resetFiles();
    sim::resetPluginState();
    sim::loadPlugin();
    sim::runFrames(2);
    sim::unloadPlugin();
    const std::optional<std::string> text = sim::fileText(sim::settingsFile);
    if (!text || !sim::violations().empty()) {
        std::cerr << "cinderhoof-sim default-ini: the plug-in did not write its settings file at start-up\n";
        return exitFailed;
    }
    return writeFile(args[0], *text) ? exitPassed : exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty() || all[0] == "help" || all[0] == "--help" || all[0] == "-h") {
        std::cout << usage;
        return all.empty() ? exitUsage : exitPassed;
    }
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    if (all[0] == "run") return sim::endDllRun(runCommand(rest));
    if (all[0] == "default-ini") return defaultIniCommand(rest);
    std::cerr << "cinderhoof-sim: unknown command '" << all[0] << "'\n" << usage;
    return exitUsage;
}
