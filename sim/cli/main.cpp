// cinderhoof-sim: plays scenario files against the plug-in in the simulator and tells what happened,
// and writes the settings file the plug-in creates on its first start.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "state/scriptState.h"
#include "sim/cli/runProgress.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"
#include "sim/scenario/timeline.h"

namespace {

constexpr int exitPassed = 0;
constexpr int exitFailed = 1;  // an expectation, a violation or a statement that could not be applied
constexpr int exitUsage = 2;   // a wrong command line, a scenario file with a mistake, a file not written

const char* const usage =
    "usage:\n"
    "  cinderhoof-sim run FILE [--trace FILE.jsonl] [--svg FILE.svg] [--quiet]\n"
    "      plays a scenario file, prints what happened, checks its 'expect' lines;\n"
    "      exits 1 when one fails or the simulator saw the plug-in break a rule\n"
    "  cinderhoof-sim default-ini FILE\n"
    "      writes the Cinderhoof.ini that the plug-in creates when it starts without one\n";

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "--trace" || arg == "--svg") && i + 1 < args.size()) {
            (arg == "--trace" ? tracePath : svgPath) = args[++i];
        } else if (arg == "--quiet") {
            quiet = true;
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

    // The trace file is opened before the run, so that a path that cannot be written stops it at once.
    std::ofstream traceFile;
    if (!tracePath.empty()) {
        traceFile.open(tracePath, std::ios::binary);
        if (!traceFile) {
            std::cerr << "cinderhoof-sim: cannot write " << tracePath << ": check that its folder exists and is writable\n";
            return exitUsage;
        }
    }

    // The run keeps no trace records: the timeline is built and the trace written as they come,
    // so memory stays flat however long the run.
    const std::uint64_t frames = sim::frameAt(scenario.runLengthMs(), scenario.frameMs);
    sim::TimelineBuilder builder(sim::world(), scenario.frameMs, frames);
    JsonTraceSink traceSink(traceFile);
    sim::RunProgress progress(scenarioPath, frames, scenario.frameMs);
    sim::RunOptions options;
    options.keepRecords = false;
    options.keepWorldLists = false;
    options.sinks.push_back(&builder);
    if (!tracePath.empty()) options.sinks.push_back(&traceSink);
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
            std::cerr << "cinderhoof-sim: cannot write " << tracePath << ": check that its folder exists and is writable\n";
            return exitUsage;
        }
    }
    if (!svgPath.empty()) {
        std::ofstream svg(svgPath, std::ios::binary);
        const std::size_t slash = scenarioPath.find_last_of("/\\");
        sim::writeTimelineSvg(timeline, "Cinderhoof: " + scenarioPath.substr(slash == std::string::npos ? 0 : slash + 1),
                              svg);
        svg.close();
        if (!svg) {
            std::cerr << "cinderhoof-sim: cannot write " << svgPath << ": check that its folder exists and is writable\n";
            return exitUsage;
        }
    }

    for (const sim::ExpectationResult& e : result.expectations) {
        const double at = static_cast<double>(e.frame) * result.frameMs / 1000.0;
        if (!e.failure.empty()) {
            std::cout << scenarioPath << ":" << e.line << ": at " << seconds(at) << " expected " << e.description << ", but "
                      << e.failure << '\n';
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
              << (result.errors.empty() ? "" : ", " + std::to_string(result.errors.size()) + " scenario errors") << '\n';
    std::cout << (result.passed() ? "PASSED" : "FAILED") << '\n';
    return result.passed() ? exitPassed : exitFailed;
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
