// The report command: a trace of `run --trace` retold from its story, the same timeline and picture
// as the run's own; a diagnostic trace of the game told from the plug-in's calls and the answers it
// got, the only story a game's trace holds. On both, the rules the calls can show broken are checked.
#include "sim/cli/reportCommand.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "sim/cli/outputFile.h"
#include "sim/report/ruleChecks.h"
#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"

#ifndef _WIN32
#include "diagnostic/traceFormat.h"
#include "sim/replay/traceReader.h"
#include "sim/replay/traceRecords.h"
#endif

namespace sim {
namespace {

constexpr int exitTold = 0;
constexpr int exitRuleBroken = 1;
constexpr int exitUnusable = 2;  // a wrong command line, a trace that cannot be told, an output not written

const char* const reportUsage =
    "usage:\n"
    "  cinderhoof-sim report TRACE [--timeline FILE.txt] [--svg FILE.svg] [--partial]\n"
    "      tells a saved trace again. A trace of run --trace (JSON lines): the run's own timeline\n"
    "      and picture, byte for byte. A diagnostic trace of the game (Cinderhoof-trace.bin): the\n"
    "      story the plug-in's calls and the game's answers tell. On both, the plug-in's rules that\n"
    "      its calls can show broken are checked, each break told with its frame.\n"
    "      --timeline: the timeline to a file instead of the standard output; --svg: the picture;\n"
    "      --partial: tell a diagnostic trace cut short (the game crashed) up to its last whole frame\n"
    "exit codes:\n"
    "  0  told, and no rule broken\n"
    "  1  told, and a rule broken: each is named with its frame\n"
    "  2  a wrong command line, an output that cannot be written, or a trace that cannot be told\n"
    "     (not a trace, of another format version, damaged or cut short: its line or frame is named)\n";

struct ReportRequest {
    std::string tracePath;
    std::string timelinePath;
    std::string svgPath;
    bool partial = false;
};

// Every record reaches the timeline and the rules alike.
class ReportSinks : public StorySink {
public:
    ReportSinks(TimelineBuilder& builder, RuleChecks& rules) : builder_(builder), rules_(rules) {}
    void record(const TraceRecord& record) override {
        builder_.record(record);
        rules_.record(record);
    }
    void names(const WorldNames& names) override { builder_.names(names); }
    void note(const ScenarioNote& note) override { builder_.note(note); }
    void settingsEdited(const ScenarioNote& note) override { builder_.settingsEdited(note); }
    void frameEnd(const FrameSample& sample) override { builder_.frameEnd(sample); }

private:
    TimelineBuilder& builder_;
    RuleChecks& rules_;
};

// Writes the outputs and tells the rules' breaks; the exit code.
int tellReport(const ReportRequest& request, const Timeline& timeline, const std::string& title,
               const RuleChecks& rules, std::uint32_t frameMs) {
    bool written = true;
    const auto output = [&written](const std::string& option, const std::string& path, auto write) {
        OutputFile file;
        if (file.open(path)) write(file.stream());
        if (!file.close()) {
            std::cerr << "cinderhoof-sim report: cannot write " << option << " " << path << ": " << file.error()
                      << ": check that its folder exists and is writable\n";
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
        char when[32];
        std::snprintf(when, sizeof when, "%.2f s", static_cast<double>(broken.frame) * frameMs / 1000.0);
        std::cout << "rule broken at frame " << broken.frame << " (" << when << "): " << broken.rule << ": "
                  << broken.what << '\n';
    }
    std::cout << "rules: " << rules.breaks().size() << (rules.breaks().size() == 1 ? " break" : " breaks") << '\n';
    if (!written) return exitUnusable;
    return rules.breaks().empty() ? exitTold : exitRuleBroken;
}

int reportStory(const ReportRequest& request) {
    const std::string where = "cinderhoof-sim report: " + request.tracePath + " ";
    const StoryRead checked = readStoryFile(request.tracePath, nullptr);
    if (!checked.ok()) {
        std::cerr << where << checked.message << '\n';
        return exitUnusable;
    }
    TimelineBuilder builder(checked.header.frameMs, checked.header.frames);
    RuleChecks rules;
    ReportSinks sinks(builder, rules);
    const StoryRead told = readStoryFile(request.tracePath, &sinks);
    if (!told.ok()) {  // the file changed between the two readings
        std::cerr << where << told.message << '\n';
        return exitUnusable;
    }
    const Timeline timeline = builder.finish(told.run);
    return tellReport(request, timeline, pictureTitle(told.header.scenario), rules, told.header.frameMs);
}

#ifndef _WIN32
// A game's trace holds no sample of the plug-in's state and no names of the world: both are told
// from the calls, as the shipped DLL's runs are. A frame's end is the next frame's first record.
class CallsStory {
public:
    CallsStory(StorySink& sink) : sink_(sink) {}
    void record(const TraceRecord& record) {
        if (!started_ || record.frame != sample_.frame) endFrameBefore(record.frame);
        reading_.read(record);
        if (record.is(Native::playerPed) && !record.result.empty()) {
            sample_.player = static_cast<int>(record.result[0]);
        } else if (record.is(Native::entityModel) && record.argInt(0) == sample_.player && !record.result.empty()) {
            sample_.playerModel = static_cast<std::uint32_t>(record.result[0]);
        } else if (record.is(Native::hashOfName) && !record.result.empty() && !record.texts.empty()) {
            // The names the plug-in hashed are the models it knows by name.
            names_.models[static_cast<std::uint32_t>(record.result[0])] = record.texts[0];
            namesChanged_ = true;
        } else if (record.is(Event::profileWrite)) {
            ++sample_.settingsWrites;
        } else if ((record.is(Native::pedMountB) || record.is(Native::pedMountA) ||
                    record.is(Native::heldWeaponEntity)) &&
                   record.argInt(0) == sample_.player && !record.result.empty()) {
            // What the game answered of the player's mounts and weapon names them in the story.
            const int handle = static_cast<int>(record.result[0]);
            int& role = record.is(Native::pedMountB)   ? player_.mount
                        : record.is(Native::pedMountA) ? player_.lastMount
                                                       : player_.weaponObject;
            namesChanged_ = namesChanged_ || role != handle;
            role = handle;
        }
        if (namesChanged_ || names_.player != sample_.player) {
            told(record);
            sink_.names(names_);
            namesChanged_ = false;
        }
        sink_.record(record);
    }
    void finish() {
        if (started_) endFrameBefore(sample_.frame + 1);
    }

private:
    // The names as the calls have told them: the player with its mounts and weapon, each of those
    // an entity of a model the trace does not name.
    void told(const TraceRecord&) {
        player_.handle = sample_.player;
        player_.model = sample_.playerModel;
        names_.player = sample_.player;
        names_.entities.clear();
        std::map<int, WorldNames::Named> known{{player_.handle, player_}};
        for (const int other : {player_.mount, player_.lastMount, player_.weaponObject}) {
            if (other != 0 && known.count(other) == 0) known[other] = WorldNames::Named{other, 0, 0, 0, 0};
        }
        for (const auto& [handle, named] : known) names_.entities.push_back(named);
    }

    void endFrameBefore(std::uint64_t frame) {
        if (started_) {
            sample_.transformed = reading_.now().transformed;
            sample_.bulletCount = reading_.now().counter;
            sink_.frameEnd(sample_);
        } else {
            // The first frame's state before anything: the story's frame 0.
            started_ = true;
            FrameSample first = sample_;
            first.frame = frame == 0 ? 0 : frame - 1;
            sink_.frameEnd(first);
        }
        sample_.frame = frame;
    }

    StorySink& sink_;
    PluginCalls reading_;
    FrameSample sample_;
    WorldNames names_;
    WorldNames::Named player_;
    bool namesChanged_ = false;
    bool started_ = false;
};

// A trace counts the script's waits, and one wait may last many of the game's frames (the sequence
// waits seconds at a time), so its frames are numbered again as the game's: by the tick counts the
// plug-in was answered, over the most common time between two of its frames. Returns that time.
std::uint32_t gameFrames(std::vector<TraceRecord>& records) {
    std::map<std::uint32_t, std::size_t> gaps;
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].frame != records[i - 1].frame && records[i].tick > records[i - 1].tick) {
            ++gaps[records[i].tick - records[i - 1].tick];
        }
    }
    std::uint32_t frameMs = 33;  // when the trace tells nothing, a 30 frames a second game
    std::size_t most = 0;
    for (const auto& [gap, count] : gaps) {
        if (count > most) {
            most = count;
            frameMs = gap;
        }
    }
    // The time since the first tick count answered: from the answers, and across the waits the
    // plug-in asks no tick count in (the sequence's), from the time each wait asked for.
    const auto answered = std::find_if(records.begin(), records.end(),
                                       [](const TraceRecord& r) { return r.tick != 0; });
    const std::uint32_t firstTick = answered != records.end() ? answered->tick : 0;
    std::uint32_t lastAnswer = firstTick;
    std::uint64_t elapsed = 0;
    const std::uint64_t firstFrame = records.empty() ? 0 : records.front().frame;
    std::uint64_t traceFrame = firstFrame;
    std::uint64_t gameFrame = firstFrame;
    for (TraceRecord& record : records) {
        if (record.tick != lastAnswer && record.tick != 0) {
            elapsed = std::max<std::uint64_t>(elapsed, record.tick - firstTick);
            lastAnswer = record.tick;
        }
        if (record.frame != traceFrame) {
            // Each of the trace's frames is one of the game's at least.
            gameFrame = std::max(gameFrame + 1, firstFrame + (elapsed + frameMs / 2) / frameMs);
            traceFrame = record.frame;
        }
        record.frame = gameFrame;
        if (record.is(Event::wait) && !record.args.empty()) elapsed += std::max<std::uint64_t>(record.args[0], frameMs);
    }
    return frameMs;
}

bool isDiagnosticTrace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char start[sizeof traceFormat::magic] = {};
    return in.read(start, sizeof start) && std::memcmp(start, traceFormat::magic, sizeof start) == 0;
}

int reportDiagnostic(const ReportRequest& request) {
    const std::string where = "cinderhoof-sim report: " + request.tracePath + ": ";
    const replay::TraceFile trace = replay::readTraceFile(request.tracePath);
    if (trace.otherVersion || trace.damaged) {
        std::cerr << where << trace.problem << "; nothing is told from it: ask for the trace again, copied whole\n";
        return exitUnusable;
    }
    if (!trace.whole && !request.partial) {
        std::cerr << where << "cut short after frame " << trace.lastFrame
                  << ": the game crashed or was still running when it was copied. Its frames up to " << trace.lastFrame
                  << " are whole; tell them with --partial\n";
        return exitUnusable;
    }
    std::vector<TraceRecord> records = replay::toTraceRecords(trace);
    const std::uint32_t frameMs = gameFrames(records);
    const std::uint64_t frames = records.empty() ? 1 : records.back().frame + 1;
    TimelineBuilder builder(frameMs, frames);
    RuleChecks rules;
    ReportSinks sinks(builder, rules);
    CallsStory story(sinks);
    for (const TraceRecord& record : records) story.record(record);
    story.finish();
    RunResult run;
    run.frames = frames;
    run.frameMs = frameMs;
    const Timeline timeline = builder.finish(run);
    std::cout << "a diagnostic trace of the DLL with SHA-256 " << replay::hexDigest(trace.dll) << ": the script's "
              << "frames " << trace.firstFrame << " to " << trace.lastFrame << ", told as the game's frames of about "
              << frameMs << " ms (from the tick counts the plug-in was answered)"
              << (trace.whole ? "" : "; cut short, told up to its last whole frame") << "\n\n";
    return tellReport(request, timeline, "Cinderhoof: a game's diagnostic trace", rules, frameMs);
}
#endif

}  // namespace

int reportCommand(const std::vector<std::string>& args) {
    ReportRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << reportUsage;
            return exitTold;
        }
        if (arg == "--timeline" || arg == "--svg") {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                std::cerr << "cinderhoof-sim report: " << arg << " needs the path of the file to write after it\n"
                          << reportUsage;
                return exitUnusable;
            }
            (arg == "--svg" ? request.svgPath : request.timelinePath) = args[++i];
        } else if (arg == "--partial") {
            request.partial = true;
        } else if (arg.starts_with("--") || !request.tracePath.empty()) {
            std::cerr << "cinderhoof-sim report: unexpected argument '" << arg << "'\n" << reportUsage;
            return exitUnusable;
        } else {
            request.tracePath = arg;
        }
    }
    if (request.tracePath.empty()) {
        std::cerr << "cinderhoof-sim report: name the trace to tell (run --trace's .jsonl, or Cinderhoof-trace.bin)\n"
                  << reportUsage;
        return exitUnusable;
    }
    if (!request.svgPath.empty() && request.svgPath == request.timelinePath) {
        std::cerr << "cinderhoof-sim report: --timeline and --svg name the same file: give each its own\n";
        return exitUnusable;
    }
#ifndef _WIN32
    if (isDiagnosticTrace(request.tracePath)) return reportDiagnostic(request);
#endif
    return reportStory(request);
}

}  // namespace sim
