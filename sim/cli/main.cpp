// cinderhoof-sim: plays scenario files against the plug-in in the simulator and tells what happened,
// and writes the settings file the plug-in creates on its first start.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sim/cli/asiRun.h"
#include "sim/cli/commandFiles.h"
#include "sim/cli/commandLine.h"
#include "sim/cli/outputFile.h"
#include "sim/cli/outputPaths.h"
#include "sim/cli/replayCommand.h"
#include "sim/cli/reportCommand.h"
#include "sim/cli/runProgress.h"
#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/record/inputFile.h"
#include "sim/record/printableText.h"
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

// The commands' options, from which their usage is made.
const sim::OptionSpec quietOption{"--quiet", "", "", "prints only what failed, the summary and the verdict"};

const sim::CommandSpec& runSpec() {
    static const sim::CommandSpec declared{
        "run",
        {"FILE"},
        true,
        "name the scenario file to play",
        "      plays a scenario file, prints what happened, checks its 'expect' lines.\n"
        "      Several files (run scenarios/*.txt) play one by one, then one line per file\n"
        "      and the worst exit code; --quiet, --check-calls, --approve and --asi apply to\n"
        "      each, --trace, --svg, --timeline and --calls only to a single file.\n",
        {{"--trace", "FILE.jsonl", "the path of the file to write",
          "the run's story as JSON lines, which `report` tells again"},
         {"--svg", "FILE.svg", "the path of the file to write", "the timeline as a picture"},
         {"--timeline", "FILE.txt", "the path of the file to write", "what happened, as printed, to a file of its own"},
         quietOption,
         {"--check-calls", "", "",
          "the plug-in's calls must be those of the approved log next to FILE (showcase.txt: showcase.calls)"},
         {"--approve", "", "", "this run's calls become that log, if the run passes"},
         {"--calls", "FILE.calls", "the path of the file to write",
          "writes this run's calls to a file of your choice (never the approved log, which only --approve writes)"},
         {"--asi", "PATH", "the path of the DLL to play",
          "plays it on that Cinderhoof.asi, a DLL built for Windows, under Wine"}},
        {}};
    return declared;
}

// record takes run's options but --asi (it records the native build) and names the DLL the trace is
// fingerprinted with.
const sim::CommandSpec& recordSpec() {
    static const sim::CommandSpec declared = [] {
        sim::CommandSpec record{"record",
                                {"FILE", "TRACE"},
                                false,
                                "name the scenario file and the trace to write",
                                "      plays a scenario file natively with the recorder on, writing TRACE as the\n"
                                "      diagnostic DLL would, and checks it as run does\n",
                                {{"--dll", "PATH", "the path of a file",
                                  "the file whose SHA-256 the trace opens with (cinderhoof-sim itself by default)"}},
                                {}};
        for (const sim::OptionSpec& option : runSpec().options) {
            if (option.name != "--asi") record.options.push_back(option);
        }
        return record;
    }();
    return declared;
}

const sim::CommandSpec& defaultIniSpec() {
    static const sim::CommandSpec declared{
        "default-ini",
        {"FILE"},
        false,
        "name the one file to write",
        "      writes the Cinderhoof.ini that the plug-in creates when it starts without one;\n"
        "      an existing FILE is replaced only with --force\n",
        {{"--force", "", "", "replaces a FILE that is there"}},
        {}};
    return declared;
}

const char* const exitCodes =
    "exit codes:\n"
    "  0  passed: every expectation met, no rule broken\n"
    "  1  failed: an expectation not met, a statement that could not be applied, or a rule of\n"
    "     the game the plug-in broke\n"
    "  2  a wrong command line, a scenario file that cannot be read or has a mistake, or an\n"
    "     output file that cannot be written\n"
    "  3  nothing was checked: the scenario has no 'expect' line (and nothing else failed)\n";

// The usage of every command, each line made from its declaration.
std::string usage() {
    std::string text = "usage:\n";
    for (const sim::CommandSpec* command :
         {&runSpec(), &defaultIniSpec(), &sim::replaySpec(), &recordSpec(), &sim::reportSpec(), &sim::convertSpec()}) {
        text += sim::usageLine(*command) + command->about;
    }
    return text + "  cinderhoof-sim COMMAND --help shows a command's options\n" + exitCodes;
}

// What `run` (or `record`) was asked to do for one scenario file.
struct RunRequest {
    std::string scenarioPath;
    std::string tracePath;
    std::string svgPath;
    std::string timelinePath;
    std::string callsPath;
    std::string asiPath;
    std::string recordPath;  // record's TRACE
    std::string dllPath;     // record's --dll
    bool quiet = false;
    sim::CallLogRequest calls;
    std::vector<std::string> wineArguments;  // the run's own arguments, handed to the Windows build for --asi
};

RunRequest requestFor(const sim::Arguments& read, const std::string& scenarioPath) {
    RunRequest request;
    request.scenarioPath = scenarioPath;
    request.tracePath = read.value("--trace");
    request.svgPath = read.value("--svg");
    request.timelinePath = read.value("--timeline");
    request.callsPath = read.value("--calls");
    request.asiPath = read.value("--asi");
    request.dllPath = read.value("--dll");
    request.quiet = read.has("--quiet");
    request.calls.check = read.has("--check-calls");
    request.calls.approve = read.has("--approve");
    request.wineArguments = read.optionWords;
    request.wineArguments.push_back(scenarioPath);
    return request;
}

// Options that do not go together; an exit code after saying so.
std::optional<int> refuseContradictions(const std::string& command, const RunRequest& request) {
    if (request.calls.check && request.calls.approve) {
        return sim::refuseCommand(std::cerr, command,
                                  "--check-calls and --approve do not go together: --check-calls compares the calls "
                                  "with the approved log, --approve replaces it; give one of them");
    }
    if (!request.asiPath.empty() && request.calls.approve) {
        return sim::refuseCommand(std::cerr, "run",
                                  "--approve takes its log from the native build only; check a DLL against the "
                                  "approved log with --asi PATH --check-calls");
    }
    return std::nullopt;
}

// The files the run reads and writes, as the one rule for a command's files checks them.
std::vector<sim::CommandFile> runInputs(const RunRequest& request) {
    std::vector<sim::CommandFile> inputs{{"", request.scenarioPath, "the scenario file itself"}};
    if (!request.asiPath.empty()) {
        inputs.push_back({"--asi", request.asiPath, "the DLL given to --asi"});
        inputs.push_back({"", sim::windowsSimulatorPath(),
                          "the Windows simulator that plays the DLL given to --asi, an input of the run"});
    }
    if (!request.dllPath.empty()) inputs.push_back({"--dll", request.dllPath, "the file given to --dll"});
    return inputs;
}

std::vector<sim::CommandFile> runOutputs(const RunRequest& request) {
    std::vector<sim::CommandFile> outputs;
    if (!request.recordPath.empty()) outputs.push_back({"", request.recordPath, ""});
    if (request.calls.approve) {
        outputs.push_back({"--approve", sim::approvedCallLogPath(request.scenarioPath), ""});
    }
    for (const auto& [option, path] :
         {std::pair{"--trace", &request.tracePath}, std::pair{"--svg", &request.svgPath},
          std::pair{"--timeline", &request.timelinePath}, std::pair{"--calls", &request.callsPath}}) {
        if (!path->empty()) outputs.push_back({option, *path, ""});
    }
    return outputs;
}

// Every output apart from the inputs and from each other, and writable; false after saying why.
bool checkOutputs(const std::string& command, const RunRequest& request) {
    const std::string approved = sim::approvedCallLogPath(request.scenarioPath);
    if ((request.calls.check || request.calls.approve) && sim::inputKind(approved) == sim::InputKind::directory) {
        std::cerr << "cinderhoof-sim " << command << ": the approved call log " << approved << " is a folder, so "
                  << (request.calls.check ? "--check-calls has no log to read" : "--approve cannot write it")
                  << ": move the folder away\n";
        return false;
    }
    // Only --approve writes the approved log, and only after a run that passed.
    for (const sim::CommandFile& output : runOutputs(request)) {
        if (output.option != "--approve" && sim::sameFile(output.path, approved)) {
            std::cerr << "cinderhoof-sim " << command << ": " << sim::fileLabel(output) << " is the approved call log "
                      << approved << ", which "
                      << (request.calls.check     ? "--check-calls reads"
                          : request.calls.approve ? "--approve writes"
                                                  : "only --approve writes, after a run that passed")
                      << ": name another file\n";
            return false;
        }
    }
    return sim::checkOutputs(command, runInputs(request), runOutputs(request), std::cerr);
}

// Everything a run writes and tells as it goes: the output files, opened before it starts, and the
// sinks that the trace's records reach as they come, so no record is kept in memory however long
// the run.
struct RunWiring {
    RunWiring(const RunRequest& request, const sim::Scenario& scenario)
        : frames(sim::frameAt(scenario.runLengthMs(), scenario.frameMs)),
          builder(sim::timelineBuilder(scenario.frameMs, frames)),
          callsWriter(scenario.frameMs, [this](const std::string& line) { callsFile.stream() << line << '\n'; }),
          progress(request.scenarioPath, frames, scenario.frameMs) {}

    std::uint64_t frames;
    std::unique_ptr<sim::TimelineBuilder> builder;
    sim::ScenarioCallLog callLog;
    sim::OutputFile traceFile;
    sim::OutputFile callsFile;
    sim::OutputFile approvedFile;   // --approve's new log, put in place after a run that passed
    sim::OutputFile recordedTrace;  // record's TRACE, which the recorder writes
    sim::CallLog callsWriter;
    std::optional<sim::StoryWriter> traceWriter;  // once its file is open
    sim::RunProgress progress;
};

// Opens the outputs (checkOutputs has passed them) and attaches the sinks to the run's options; false after saying why
// on stderr.
bool wireRun(const RunRequest& request, const sim::Scenario& scenario, RunWiring& wiring, sim::RunOptions& options) {
    const std::string approved = sim::approvedCallLogPath(request.scenarioPath);
    const std::string none;
    for (auto [file, option, path] :
         {std::tuple{&wiring.traceFile, "--trace", &request.tracePath},
          std::tuple{&wiring.callsFile, "--calls", &request.callsPath},
          std::tuple{&wiring.approvedFile, "--approve", request.calls.approve ? &approved : &none}}) {
        if (!path->empty() && !file->open(*path)) {
            std::cerr << "cinderhoof-sim: cannot write " << option << " " << *path << ": " << file->error() << '\n';
            return false;
        }
    }
    if (request.calls.any()) {
        wiring.callLog.open(request.scenarioPath, scenario.frameMs, request.calls,
                            request.calls.approve ? &wiring.approvedFile.stream() : nullptr);
    }
    // The recorder opens the trace by its name: the temporary file of record's TRACE.
    if (!request.recordPath.empty()) {
        if (!wiring.recordedTrace.reserve(request.recordPath)) {
            std::cerr << "cinderhoof-sim record: cannot write " << request.recordPath << ": "
                      << wiring.recordedTrace.error() << '\n';
            return false;
        }
        if (!sim::startRecording(wiring.recordedTrace.writtenPath(), request.dllPath, std::cerr)) return false;
    }
    options.keepRecords = false;
    options.keepWorldLists = false;
    std::vector<sim::StorySink*> story{wiring.builder.get()};
    if (!request.tracePath.empty()) {
        wiring.traceWriter.emplace(wiring.traceFile.stream(), sim::StoryHeader{sim::fileNameOf(request.scenarioPath),
                                                                               scenario.frameMs, wiring.frames});
        story.push_back(&*wiring.traceWriter);
    }
    sim::tellStory(options, story);
    if (request.calls.any()) options.sinks.push_back(wiring.callLog.sink());
    if (!request.callsPath.empty()) options.sinks.push_back(&wiring.callsWriter);
    options.onFrameEnd = [&wiring, tell = options.onFrameEnd](const sim::FrameSample& sample) {
        tell(sample);
        wiring.progress.frameDone(sample.frame);
    };
    return request.asiPath.empty() || sim::playDllHere(request.asiPath, request.scenarioPath, options, std::cerr);
}

// After the run: the outputs closed and the picture written, the expectations, errors and
// violations told, and the verdict with its exit code. A write that failed (a full disk) is told
// after the verdict, with the system's reason.
int tellVerdict(const RunRequest& request, const sim::RunResult& result, const sim::Timeline& timeline,
                RunWiring& wiring) {
    std::vector<std::string> unwritten;
    auto closeOutput = [&unwritten](sim::OutputFile& file, const char* option, const std::string& path) {
        if (!file.close()) {
            unwritten.push_back("cinderhoof-sim: cannot write " + std::string(option) + " " + path + ": " +
                                file.error());
        }
    };
    if (wiring.traceWriter) wiring.traceWriter->end(result);
    if (!request.recordPath.empty()) {
        sim::stopRecording();
        closeOutput(wiring.recordedTrace, "the trace", request.recordPath);
    }
    closeOutput(wiring.traceFile, "--trace", request.tracePath);
    if (!request.callsPath.empty()) wiring.callsWriter.finish();
    closeOutput(wiring.callsFile, "--calls", request.callsPath);
    if (!request.svgPath.empty()) {
        sim::OutputFile svg;
        if (svg.open(request.svgPath)) {
            sim::writeTimelineSvg(timeline, sim::pictureTitle(sim::fileNameOf(request.scenarioPath)), svg.stream());
        }
        closeOutput(svg, "--svg", request.svgPath);
    }
    if (!request.timelinePath.empty()) {
        sim::OutputFile text;
        if (text.open(request.timelinePath)) sim::printTimeline(timeline, text.stream());
        closeOutput(text, "--timeline", request.timelinePath);
    }

    auto timeOf = [&result](std::uint64_t frame) {
        return sim::secondsText(static_cast<double>(frame) * result.frameMs / 1000.0);
    };
    for (const sim::ExpectationResult& e : result.expectations) {
        // A span check names its range, and the first frame that broke it.
        const std::string when = e.lastFrame == 0 ? "at " + timeOf(e.frame)
                                                  : "from " + timeOf(e.frame) + " to " + timeOf(e.lastFrame);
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
    std::cout << "summary: " << result.frames << " frames, " << sim::secondsText(result.lengthMs / 1000.0) << ", "
              << result.nativeCalls << " native calls, " << result.expectationsMet() << " of "
              << result.expectations.size() << " expectations met, " << result.violations.size() << " violations"
              << (result.errors.empty() ? "" : ", " + std::to_string(result.errors.size()) + " scenario errors")
              << '\n';
    const bool callsGood = !request.calls.any() ||
                           wiring.callLog.finish(result.passed(), request.quiet, std::cout, [&wiring] {
                               return wiring.approvedFile.close() ? std::string() : wiring.approvedFile.error();
                           });
    if (!unwritten.empty()) {
        for (const std::string& message : unwritten) std::cerr << message << '\n';
        std::cerr << "the outputs above were not written (a file already there is left as it was): free some space "
                     "or name another place, and run again\n";
        return exitUsage;
    }
    if (result.passed() && callsGood && result.expectations.empty() && !request.calls.check) {
        std::cout << "NOTHING CHECKED: " << request.scenarioPath
                  << " has no 'expect' line, so this run proves nothing; add one, e.g. 'expect transformed'\n";
        return exitNothingChecked;
    }
    std::cout << (result.passed() && callsGood ? "PASSED" : "FAILED") << '\n';
    return result.passed() && callsGood ? exitPassed : exitFailed;
}

int runOne(const std::string& command, const RunRequest& request) {
    sim::Scenario scenario;
    try {
        scenario = sim::loadScenarioFile(request.scenarioPath);
    } catch (const sim::ScenarioError& error) {
        std::cerr << sim::cutShort(error.what()) << '\n';
        return exitUsage;
    }
    if (!checkOutputs(command, request)) return exitUsage;
    // The scenario and the outputs are checked here first, so that a mistake reads as in a native run.
    if (!request.asiPath.empty()) {
        if (const std::optional<int> code = sim::playDllElsewhere(request.wineArguments, request.asiPath, std::cerr)) {
            return *code;
        }
    }
    for (const std::string& note : scenario.notes) std::cerr << note << '\n';
    RunWiring wiring(request, scenario);
    sim::RunOptions options;
    if (!wireRun(request, scenario, wiring, options)) return exitUsage;
    const sim::RunResult result = sim::runScenario(scenario, options);
    wiring.progress.finish();
    const sim::Timeline timeline = wiring.builder->finish(result);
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
int runCommand(const std::vector<std::string>& args) {
    sim::Arguments read;
    if (const std::optional<int> code = sim::readArguments(runSpec(), args, read, std::cout, std::cerr)) return *code;
    const std::vector<std::string>& files = read.operands;
    // The options go together or not whatever the file: the first file's request tells.
    if (const std::optional<int> code = refuseContradictions("run", requestFor(read, files[0]))) return *code;
    if (files.size() == 1) return runOne("run", requestFor(read, files[0]));
    for (const char* option : {"--trace", "--svg", "--timeline", "--calls"}) {
        if (read.has(option)) {
            std::cerr << "cinderhoof-sim run: " << option << " writes the file of one run, and " << files.size()
                      << " scenario files are given: play one file with " << option
                      << " (--quiet, --check-calls, --approve and --asi apply to each of several)\n";
            return exitUsage;
        }
    }
#ifdef _WIN32
    if (read.has("--asi")) {
        return sim::refuseCommand(std::cerr, "run",
                                  "this build plays one scenario file at a time on a DLL: give one file");
    }
#endif
    const auto rank = [](int code) {
        return code == exitPassed ? 0 : code == exitNothingChecked ? 1 : code == exitFailed ? 2 : 3;
    };
    int worst = exitPassed;
    std::vector<int> codes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) std::cout << '\n';
        std::cout.flush();
        const int code = runOne("run", requestFor(read, files[i]));
        std::cout.flush();
        codes.push_back(code);
        if (rank(code) > rank(worst)) worst = code;
    }
    std::cout << "\n" << files.size() << " scenario files:\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int code = codes[i];
        std::cout << "  "
                  << (code == exitPassed           ? "PASSED         "
                      : code == exitFailed         ? "FAILED         "
                      : code == exitNothingChecked ? "NOTHING CHECKED"
                                                   : "NOT PLAYED     ")
                  << "  " << files[i] << (code == exitUsage ? " (see its message above)" : "") << '\n';
    }
    return worst;
}

// `record FILE TRACE`: run's checks, with the recorder writing TRACE as the diagnostic DLL would.
int recordCommand(const std::vector<std::string>& args) {
    sim::Arguments read;
    if (const std::optional<int> code = sim::readArguments(recordSpec(), args, read, std::cout, std::cerr)) {
        return *code;
    }
    RunRequest request = requestFor(read, read.operands[0]);
    request.recordPath = read.operands[1];
    if (const std::optional<int> code = refuseContradictions("record", request)) return *code;
    return runOne("record", request);
}

// The plug-in's own start-up writes the file, through the simulator's profile writer, which keeps
// the Windows layout ("[Settings]\r\nMuzzle Fire=1\r\n...").
int defaultIniCommand(const std::vector<std::string>& args) {
    sim::Arguments read;
    if (const std::optional<int> code = sim::readArguments(defaultIniSpec(), args, read, std::cout, std::cerr)) {
        return *code;
    }
    const std::string& path = read.operands[0];
    if (sim::inputKind(path) == sim::InputKind::regular && !read.has("--force")) {
        return sim::refuseCommand(std::cerr, "default-ini",
                                  path + " already exists and is left as it is: name a new file, or add --force to "
                                         "replace it");
    }
    if (!sim::checkOutputs("default-ini", {}, {{"", path, ""}}, std::cerr)) return exitUsage;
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
    sim::OutputFile file;
    if (file.open(path)) file.stream() << *text;
    if (!file.close()) {
        std::cerr << "cinderhoof-sim: cannot write " << path << ": " << file.error() << '\n';
        return exitUsage;
    }
    return exitPassed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty() || all[0] == "help" || all[0] == "--help" || all[0] == "-h") {
        std::cout << usage();
        return all.empty() ? exitUsage : exitPassed;
    }
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    if (all[0] == "run") return sim::endDllRun(runCommand(rest));
    if (all[0] == "default-ini") return defaultIniCommand(rest);
    if (all[0] == "replay") return sim::replayCommand(rest);
    if (all[0] == "convert") return sim::convertCommand(rest);
    if (all[0] == "report") return sim::reportCommand(rest);
    if (all[0] == "record") return recordCommand(rest);
    std::cerr << "cinderhoof-sim: unknown command '" << sim::cutShort(sim::printable(all[0]))
              << "': the commands are run, default-ini, replay, record, report and convert\n"
              << usage();
    return exitUsage;
}
