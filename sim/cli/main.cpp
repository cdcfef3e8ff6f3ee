// cinderhoof-sim: plays scenario files against the plug-in in the simulator and tells what happened,
// and writes the settings file the plug-in creates on its first start.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sim/cli/runProgress.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/report/scenarioCallLog.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"
#include "state/scriptState.h"

namespace {

constexpr int exitPassed = 0;
constexpr int exitFailed = 1;          // an expectation, a violation or a statement that could not be applied
constexpr int exitUsage = 2;           // a wrong command line, a scenario file with a mistake, a file not written
constexpr int exitNothingChecked = 3;  // a scenario without an 'expect' line: a clean run proves nothing

const char* const usage = "usage:\n"
                          "  cinderhoof-sim run FILE [--trace FILE.jsonl] [--svg FILE.svg] [--quiet]\n"
                          "                 [--check-calls | --approve] [--calls FILE.calls]\n"
                          "      plays a scenario file, prints what happened, checks its 'expect' lines.\n"
                          "      --check-calls: the plug-in's calls must be those of the approved log next to\n"
                          "      FILE (showcase.txt: showcase.calls); --approve: this run's calls become that log;\n"
                          "      --calls: writes this run's calls to a file of your choice\n"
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
    if (std::filesystem::is_directory(path, error)) {
        std::cerr << "cinderhoof-sim run: " << option << " " << path << " is a directory: name a file to write\n";
        return false;
    }
    const bool existed = std::filesystem::exists(path, error);
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) {
        std::cerr << "cinderhoof-sim run: cannot write " << option << " " << path
                  << ": check that its folder exists and is writable\n";
        return false;
    }
    file.close();
    if (!existed) std::filesystem::remove(path, error);
    return true;
}

bool writeFile(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary);
    file << contents;
    file.close();
    if (!file) {
        std::cerr << "cinderhoof-sim: cannot write " << path << ": check that its folder exists and is writable\n";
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

int runCommand(const std::vector<std::string>& args) {
    std::string scenarioPath;
    std::string tracePath;
    std::string svgPath;
    bool quiet = false;
    sim::CallLogRequest calls;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--trace" || arg == "--svg") {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                std::cerr << "cinderhoof-sim run: " << arg << " needs the path of the file to write after it, e.g. "
                          << arg << (arg == "--svg" ? " run.svg" : " run.jsonl") << "\n"
                          << usage;
                return exitUsage;
            }
            (arg == "--trace" ? tracePath : svgPath) = args[++i];
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--check-calls" || arg == "--approve") {
            (arg == "--approve" ? calls.approve : calls.check) = true;
        } else if (arg == "--calls" && i + 1 < args.size()) {
            calls.writePath = args[++i];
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

    sim::Scenario scenario;
    try {
        scenario = sim::loadScenarioFile(scenarioPath);
    } catch (const sim::ScenarioError& error) {
        std::cerr << error.what() << '\n';
        return exitUsage;
    }
    if ((!tracePath.empty() && !checkWritable("--trace", tracePath)) ||
        (!svgPath.empty() && !checkWritable("--svg", svgPath))) {
        return exitUsage;
    }

    sim::ScenarioCallLog callLog;
    if (calls.any() && !callLog.open(scenarioPath, scenario.frameMs, calls, std::cerr)) return exitUsage;

    // The trace file is opened before the run and written as records come.
    std::ofstream traceFile;
    if (!tracePath.empty()) {
        traceFile.open(tracePath, std::ios::binary);
        if (!traceFile) {
            std::cerr << "cinderhoof-sim: cannot write " << tracePath
                      << ": check that its folder exists and is writable\n";
            return exitUsage;
        }
    }

    // The run keeps no trace records: the timeline is built, the trace written and the call log
    // kept as they come, so memory stays flat however long the run.
    const std::uint64_t frames = sim::frameAt(scenario.runLengthMs(), scenario.frameMs);
    sim::TimelineBuilder builder(sim::world(), scenario.frameMs, frames);
    JsonTraceSink traceSink(traceFile);
    sim::RunProgress progress(scenarioPath, frames, scenario.frameMs);
    sim::RunOptions options;
    options.keepRecords = false;
    options.keepWorldLists = false;
    options.sinks.push_back(&builder);
    if (!tracePath.empty()) options.sinks.push_back(&traceSink);
    if (calls.any()) options.sinks.push_back(callLog.sink());
    options.onNote = [&builder](const sim::ScenarioNote& note) { builder.note(note); };
    options.onFrameEnd = [&builder, &progress](const sim::FrameSample& sample) {
        builder.frameEnd(sample);
        progress.frameDone(sample.frame);
    };
    const sim::RunResult result = sim::runScenario(scenario, options);
    progress.finish();
    const sim::Timeline timeline = builder.finish(result);
    if (!quiet) {
        std::cout << "Playing " << scenarioPath << ": frames of " << scenario.frameMs << " ms, tick count from "
                  << scenario.startTick << ", calendar second " << scenario.calendarStartSeconds << "\n\n";
        sim::printTimeline(timeline, std::cout);
        std::cout << '\n';
    }

    if (!tracePath.empty()) {
        traceFile.close();
        if (!traceFile) {
            std::cerr << "cinderhoof-sim: cannot write " << tracePath
                      << ": check that its folder exists and is writable\n";
            return exitUsage;
        }
    }
    if (!svgPath.empty()) {
        std::ofstream svg(svgPath, std::ios::binary);
        const std::size_t slash = scenarioPath.find_last_of("/\\");
        sim::writeTimelineSvg(timeline,
                              "Cinderhoof: " + scenarioPath.substr(slash == std::string::npos ? 0 : slash + 1), svg);
        svg.close();
        if (!svg) {
            std::cerr << "cinderhoof-sim: cannot write " << svgPath
                      << ": check that its folder exists and is writable\n";
            return exitUsage;
        }
    }

    for (const sim::ExpectationResult& e : result.expectations) {
        const double at = static_cast<double>(e.frame) * result.frameMs / 1000.0;
        if (!e.failure.empty()) {
            std::cout << scenarioPath << ":" << e.line << ": at " << seconds(at) << " expected " << e.description
                      << ", but " << e.failure << '\n';
        } else if (!quiet) {
            std::cout << "met: line " << e.line << ", at " << seconds(at) << ": " << e.description << '\n';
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
    scriptState = ScriptState{};
    sim::loadPlugin();
    sim::runFrames(2);
    sim::unloadPlugin();
    const std::optional<std::string> text = sim::fileText("Cinderhoof.ini");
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
    if (all[0] == "run") return runCommand(rest);
    if (all[0] == "default-ini") return defaultIniCommand(rest);
    std::cerr << "cinderhoof-sim: unknown command '" << all[0] << "'\n" << usage;
    return exitUsage;
}
