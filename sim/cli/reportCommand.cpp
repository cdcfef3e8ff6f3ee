// The report command: a trace of `run --trace` retold from its story, the same timeline and picture
// as the run's own; a diagnostic trace of the game told from the plug-in's calls and the answers it
// got, the only story a game's trace holds. On both, the rules the calls can show broken are checked.
#include "sim/cli/reportCommand.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "sim/cli/commandFiles.h"
#include "sim/cli/outputFile.h"
#include "sim/record/printableText.h"
#include "sim/report/gameStory.h"
#include "sim/report/reportSinks.h"
#include "sim/report/ruleChecks.h"
#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"

#ifndef _WIN32
#include "diagnostic/traceFormat.h"
#include "sim/cli/gameTrace.h"
#include "sim/replay/traceReader.h"
#include "sim/replay/traceRecords.h"
#endif

namespace sim {
namespace {

// Retells a saved trace and turns what it finds into an exit code. reportCommand parses the
// options and looks at the file's first bytes to choose between the two tellers, one for JSON
// lines and one for diagnostic traces. Each sends the story through a ReportSinks into a timeline
// builder and the rule checks, finishes the timeline, and hands both to tellReport, which writes
// the outputs and lists the breaks. A Windows build leaves the diagnostic teller out and reads
// every trace as a story.
constexpr int exitTold = 0;
constexpr int exitRuleBroken = 1;
constexpr int exitUnusable = 2;  // a wrong command line, a trace that cannot be told, an output not written

const char* const reportExitCodes =
    "exit codes:\n"
    "  0  told, and no rule broken\n"
    "  1  told, and a rule broken: each is named with its frame; or, for a trace of run --trace, the\n"
    "     run it tells failed (an expectation not met or never checked, a fault of the DLL, a violation)\n"
    "  2  a wrong command line, an output that cannot be written, or a trace that cannot be told\n"
    "     (not a trace, of another format version, damaged or cut short: its line or frame is named)\n";

// An empty timelinePath sends the timeline to the standard output, and an empty svgPath means no
// picture. Only reportDiagnostic looks at partial.
struct ReportRequest {
    std::string tracePath;
    std::string timelinePath;
    std::string svgPath;
    bool partial = false;
};

// What the story's end holds of the run's outcome, told as the run told it: the expectations not met
// (those due after a fault of the DLL never checked), its errors (the fault itself) and violations.
// Whether the run failed.
bool tellRunEnd(const RunResult& run, std::uint32_t frameMs) {
    const auto at = [frameMs](std::uint64_t frame) {
        return secondsText(static_cast<double>(frame) * frameMs / 1000.0);
    };
    for (const ExpectationResult& e : run.expectations) {
        if (e.failure.empty()) continue;
        std::cout << "line " << e.line << ": " << (e.lastFrame == 0 ? "at " + at(e.frame) : "from " + at(e.frame))
                  << " expected " << e.description << ", but " << e.failure << '\n';
    }
    for (const std::string& error : run.errors) std::cout << error << '\n';
    for (const std::string& violation : run.violations) std::cout << "violation: " << violation << '\n';
    return !run.passed();
}

// Writes the outputs and tells the rules' breaks, and the run's failures when the story holds its
// end; the exit code.
int tellReport(const ReportRequest& request, const Timeline& timeline, const std::string& title,
               const RuleChecks& rules, std::uint32_t frameMs, const RunResult* run = nullptr) {
    bool written = true;
    const auto output = [&written](const std::string& option, const std::string& path, auto write) {
        OutputFile file;
        if (file.open(path)) write(file.stream());
        if (!file.close()) {
            std::cerr << "cinderhoof-sim report: cannot write " << option << " " << path << ": " << file.error()
                      << ": free some space or name another place; a file already there is left as it was\n";
            written = false;
        }
    };
    if (request.timelinePath.empty()) {
        printTimeline(timeline, std::cout);
    } else {
        output("--timeline", request.timelinePath, [&timeline](std::ostream& out) { printTimeline(timeline, out); });
    }
    if (!request.svgPath.empty()) {
        output("--svg", request.svgPath,
               [&timeline, &title](std::ostream& out) { writeTimelineSvg(timeline, title, out); });
    }
    for (const RuleBreak& broken : rules.breaks()) {
        std::cout << "rule " << broken.rule->id << " broken at frame " << broken.frame << " ("
                  << secondsText(static_cast<double>(broken.frame) * frameMs / 1000.0) << "): " << broken.rule->words
                  << ": " << broken.what << '\n';
    }
    std::cout << "rules: " << rules.breaks().size() << (rules.breaks().size() == 1 ? " break" : " breaks") << '\n';
    const bool failed = run != nullptr && tellRunEnd(*run, frameMs);
    if (!written) return exitUnusable;
    return rules.breaks().empty() && !failed ? exitTold : exitRuleBroken;
}

int reportStory(const ReportRequest& request) {
    const StoryRead checked = readStoryFile(request.tracePath, nullptr);
    if (!checked.ok()) return refuseCommand(std::cerr, "report", request.tracePath + " " + cutShort(checked.message));
    ReportSinks sinks(checked.header.frameMs, checked.header.frames);
    const StoryRead told = readStoryFile(request.tracePath, &sinks);
    // Not told when the file changed between the two readings.
    if (!told.ok()) return refuseCommand(std::cerr, "report", request.tracePath + " " + cutShort(told.message));
    const Timeline timeline = sinks.builder->finish(told.run);
    return tellReport(request, timeline, pictureTitle(told.header.scenario), sinks.rules, told.header.frameMs,
                      &told.run);
}

#ifndef _WIN32
// By its first bytes; an empty file is taken for a diagnostic trace unless it is named as a story,
// since the game's recorder is what leaves one (a disk full at its start).
bool isDiagnosticTrace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char start[sizeof traceFormat::magic] = {};
    if (!in) return false;
    if (in.peek() == std::char_traits<char>::eof()) return !path.ends_with(".jsonl");
    return in.read(start, sizeof start) && std::memcmp(start, traceFormat::magic, sizeof start) == 0;
}

int reportDiagnostic(const ReportRequest& request) {
    const std::string where = request.tracePath + ": ";
    const replay::TraceFile trace = replay::checkTraceFile(request.tracePath);
    if (trace.otherVersion || trace.damaged) {
        return refuseCommand(std::cerr, "report",
                             where + cutShort(trace.problem) + "; nothing is told from it: " + trace.advice);
    }
    if (!trace.whole && !request.partial) {
        return refuseCommand(std::cerr, "report",
                             where + cutShort(replay::whyCutShort(trace)) + ". Its frames up to " +
                                 std::to_string(trace.lastFrame) + " are whole; tell them with --partial");
    }
    std::string changed;
    const GameRecordPass pass = passOver(trace, changed);
    GameFrames frames;
    if (!gameFramesOf(trace, pass, frames)) return refuseCommand(std::cerr, "report", where + cutShort(changed));
    ReportSinks sinks(frames.frameMs, frames.frames);
    if (!tellGameStory(pass, frames, sinks)) return refuseCommand(std::cerr, "report", where + cutShort(changed));
    const Timeline timeline = sinks.builder->finish(sinks.run);
    std::cout << "a diagnostic trace of the DLL with SHA-256 " << replay::hexDigest(trace.dll) << ": the script's "
              << "frames " << trace.firstFrame << " to " << trace.lastFrame << ", told as the game's frames of about "
              << frames.frameMs << " ms (from the tick counts the plug-in was answered)"
              << (trace.whole ? "" : "; cut short, told up to its last whole frame") << "\n\n";
    return tellReport(request, timeline, pictureTitle(gameStoryName), sinks.rules, frames.frameMs);
}
#endif

int listRules() {
    std::cout << "the rules report checks on a trace's calls:\n";
    for (const Rule& rule : rules()) std::cout << "  " << rule.id << ": " << rule.words << '\n';
    return exitTold;
}

}  // namespace

const CommandSpec& reportSpec() {
    static const CommandSpec declared{
        "report",
        {"TRACE"},
        false,
        "name the trace to tell (run --trace's .jsonl, or Cinderhoof-trace.bin)",
        "      tells a saved trace again. A trace of run --trace (JSON lines): the run's own timeline\n"
        "      and picture, byte for byte. A diagnostic trace of the game (Cinderhoof-trace.bin): the\n"
        "      story the plug-in's calls and the game's answers tell. On both, the plug-in's rules that\n"
        "      its calls can show broken are checked, each break told with its rule's id and its\n"
        "      frame. Prints the timeline unless --timeline names a file\n",
        {{"--timeline", "FILE.txt", "the path of the file to write", "the timeline to a file instead of the output"},
         {"--svg", "FILE.svg", "the path of the file to write", "the picture"},
         {"--partial", "", "", "tell a diagnostic trace cut short (the game crashed) up to its last whole frame"}},
        {{"--rules", "", "", "lists the rules checked, each by its id and its words"}}};
    return declared;
}

int reportCommand(const std::vector<std::string>& args) {
    Arguments read;
    if (const std::optional<int> code = readArguments(reportSpec(), args, read, std::cout, std::cerr)) {
        if (*code == exitTold) std::cout << reportExitCodes;
        return *code;
    }
    if (read.has("--rules")) return listRules();
    ReportRequest request{read.operands[0], read.value("--timeline"), read.value("--svg"), read.has("--partial")};
    const std::vector<CommandFile> inputs{{"", request.tracePath, "the trace it tells"}};
    std::vector<CommandFile> outputs;
    if (read.has("--timeline")) outputs.push_back({"--timeline", request.timelinePath, ""});
    if (read.has("--svg")) outputs.push_back({"--svg", request.svgPath, ""});
    if (!checkInputs("report", inputs, std::cerr) || !checkOutputs("report", inputs, outputs, std::cerr)) {
        return exitUnusable;
    }
#ifndef _WIN32
    if (isDiagnosticTrace(request.tracePath)) return reportDiagnostic(request);
#endif
    return reportStory(request);
}

}  // namespace sim
