// The scenario runner: applies the actions at their frames, follows the player with the peds that
// aim at it, samples the plug-in's state and checks the expectations.
#include "sim/scenario/scenarioRun.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/platform/simFiles.h"
#include "sim/record/runRecord.h"
#include "sim/scenario/scenarioRunState.h"
#include "state/scriptState.h"

namespace sim {

std::size_t RunResult::expectationsMet() const {
    return static_cast<std::size_t>(std::count_if(expectations.begin(), expectations.end(),
                                                  [](const ExpectationResult& e) { return e.failure.empty(); }));
}

bool RunResult::passed() const {
    return expectationsMet() == expectations.size() && violations.empty() && errors.empty();
}

namespace {

// The settings file as it stands: a directory in its place or not, and its text or none.
using SettingsFileState = std::pair<bool, std::optional<std::string>>;
SettingsFileState settingsFileNow() { return {isDirectory(settingsFile), fileText(settingsFile)}; }

// Tells which of the scenario's statements changed the settings file: each note comes before its
// statement is applied, so the file as the next note (or the frame's end) finds it tells whether the
// last statement changed it.
class EditWatch {
public:
    explicit EditWatch(const RunOptions& options) : options_(options) {}
    void noteComing(const ScenarioNote& note) {
        settle();
        pending_ = note;
        before_ = settingsFileNow();
    }
    void settle() {
        if (!pending_) return;
        if (settingsFileNow() != before_ && options_.onSettingsEdited) options_.onSettingsEdited(*pending_);
        pending_.reset();
    }

private:
    const RunOptions& options_;
    std::optional<ScenarioNote> pending_;
    SettingsFileState before_;
};

WorldNames::Named namedOf(int handle, const Entity& entity) {
    return {handle, entity.model, entity.mount, entity.lastMount, entity.weaponObject};
}

bool sameNames(const World& world, const WorldNames& names) {
    return world.player == names.player &&
           std::equal(world.models.begin(), world.models.end(), names.models.begin(), names.models.end(),
                      [](const auto& own, const auto& told) {
                          return own.first == told.first && own.second.name == told.second;
                      }) &&
           std::equal(world.entities.begin(), world.entities.end(), names.entities.begin(), names.entities.end(),
                      [](const auto& own, const WorldNames::Named& told) {
                          return namedOf(own.first, own.second) == told;
                      });
}

WorldNames namesOf(const World& world) {
    WorldNames names;
    names.player = world.player;
    for (const auto& [hash, info] : world.models) names.models.emplace_hint(names.models.end(), hash, info.name);
    names.entities.reserve(world.entities.size());
    for (const auto& [handle, entity] : world.entities) names.entities.push_back(namedOf(handle, entity));
    return names;
}

// Tells the world's names whenever they have changed, before the record or the frame's end that finds
// them changed. They change only by the scenario's statements and by the game's model switch, which the
// plug-in waits through: the end of every frame looks, and a statement has them looked at before the
// next record reaches the story's sinks. A look walks the whole world, so a run of statements (ten
// thousand peds placed at the start) costs one look, not one each. No handler of a native changes them.
class NamesWatch : public TraceSink {
public:
    explicit NamesWatch(const RunOptions& options) : options_(options) {}
    void statementApplied() { stale_ = true; }
    void record(const TraceRecord&) override {
        if (stale_) look();
    }
    void look() {
        stale_ = false;
        if (!options_.onNames || (names_ && sameNames(world(), *names_))) return;
        names_ = namesOf(world());
        options_.onNames(*names_);
    }

private:
    const RunOptions& options_;
    std::optional<WorldNames> names_;  // as last told
    bool stale_ = false;
};

// Counts the native calls by their row, for `expect calls` and the summary, whether or not the
// trace keeps its records; reads every record through the one reading of the plug-in's calls, and
// shows it to the checks' watches.
class CallReader : public TraceSink {
public:
    explicit CallReader(ScenarioRun& run) : run_(run) { run_.calls.assign(nativeRowCount(), 0); }
    void record(const TraceRecord& record) override {
        if (record.kind == RecordKind::native) ++run_.calls[static_cast<std::size_t>(record.native)];
        run_.reading.read(record);
        for (const auto& watch : run_.recordWatches) watch(record);
    }

private:
    ScenarioRun& run_;
};

// A model switch gives the player a new ped; the peds told to aim at the player keep doing so.
void followPlayer(ScenarioRun& run) {
    for (const int handle : run.followingPlayer) {
        if (Entity* ped = findEntity(world(), handle)) {
            ped->target = world().player;
        }
    }
}

// The world's explosions and bullets since the last frame into the run's tallies, which the
// expectations read. Long runs (keep false): the world's lists would grow every frame, so they are
// emptied; the tallies do not grow with the run.
void tallyWorldLists(ScenarioRun& run, bool keep) {
    World& w = world();
    for (std::size_t i = run.explosionsTallied; i < w.explosions.size(); ++i)
        run.explosions.add(w.explosions[i].position);
    for (std::size_t i = run.bulletsTallied; i < w.bullets.size(); ++i) run.bullets.add(w.bullets[i].to);
    if (!keep) {
        w.explosions.clear();
        w.bullets.clear();
        w.shapeTestAnswers.clear();
    }
    run.explosionsTallied = w.explosions.size();
    run.bulletsTallied = w.bullets.size();
}

// The state at a frame's end. The settings file's writes tell the plug-in's own (its defaults at
// start-up) from the scenario's edits, which change the file without a profile write.
struct Sampler {
    std::uint64_t writes = 0;
    std::uint64_t edits = 0;
    SettingsFileState file{false, std::nullopt};

    FrameSample sample() {
        FrameSample s;
        s.frame = hostFrame();
        s.transformed = scriptState.transformed;
        s.bulletCount = scriptState.bulletCount;
        s.player = world().player;
        const Entity* player = findEntity(world(), world().player);
        s.playerModel = player != nullptr ? player->model : 0;
        s.scriptEnded = scriptEnded();
        SettingsFileState now = settingsFileNow();
        if (profileWrites().size() == writes && now != file) ++edits;
        writes = profileWrites().size();
        file = std::move(now);
        s.settingsWrites = writes;
        s.settingsEdits = edits;
        return s;
    }
};

}  // namespace

RunResult runScenario(const Scenario& scenario, const RunOptions& options) {
    HostConfig config;
    config.startTick = scenario.startTick;
    config.frameMs = scenario.frameMs;
    config.calendarStartSeconds = scenario.calendarStartSeconds;
    if (options.build) config.unwindOnUnregister = options.build->unwindOnUnregister;
    resetHost(config);
    resetFiles();
    resetPluginState();

    ScenarioRun run;
    run.scenario = &scenario;
    CallReader reader(run);
    NamesWatch names(options);
    EditWatch edits(options);
    // The note goes first: what the statement makes happen (a key's event) follows it in the timeline.
    const auto apply = [&run, &options, &edits, &names](const ScenarioAction& action, std::uint64_t frame) {
        run.line = action.line;
        if (!action.description.empty() && options.onNote) {
            const ScenarioNote note{frame, action.description};
            edits.noteComing(note);
            options.onNote(note);
        }
        action.apply(run);
        names.statementApplied();
    };
    Trace& record = trace();
    record.keepRecords = options.keepRecords;
    record.sinks.push_back(&reader);
    record.sinks.push_back(&names);  // before the story's sinks: the names reach them before the record
    record.sinks.insert(record.sinks.end(), options.sinks.begin(), options.sinks.end());
    Sampler sampler;

    // Each statement's frame, worked out once: a long run must not scan the whole file every frame.
    std::multimap<std::uint64_t, const ScenarioAction*> timed;
    for (const ScenarioAction& action : scenario.actions) {
        if (!action.timeMs) {
            apply(action, 0);
        } else {
            timed.emplace(frameAt(*action.timeMs, scenario.frameMs), &action);
        }
    }
    options.build ? options.build->load() : loadPlugin();

    const std::uint64_t frames = frameAt(scenario.runLengthMs(), scenario.frameMs);
    auto takeSample = [&] {
        edits.settle();
        names.look();
        run.reading.frameEnd();
        const FrameSample now = sampler.sample();
        if (options.onFrameEnd) options.onFrameEnd(now);
    };
    takeSample();
    // Each expectation from its first frame on; a span check stays active to the last frame of its
    // range and is reported then, once, with the first frame that broke it.
    std::multimap<std::uint64_t, const ScenarioExpectation*> due;
    for (const ScenarioExpectation& expectation : scenario.expectations) {
        const std::uint64_t first = expectation.always   ? 1
                                    : expectation.timeMs ? frameAt(*expectation.timeMs, scenario.frameMs)
                                                         : frames;
        due.emplace(first, &expectation);
    }
    struct Active {
        const ScenarioExpectation* expectation;
        ExpectationResult result;
    };
    std::vector<Active> active;
    std::vector<ExpectationResult> results;
    std::uint64_t played = frames;
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        atFrame(frame, [&run, &timed, &apply, frame] {
            const auto [first, last] = timed.equal_range(frame);
            for (auto it = first; it != last; ++it) {
                apply(*it->second, frame);
            }
            followPlayer(run);
        });
        runFrames(1);
        tallyWorldLists(run, options.keepWorldLists);
        takeSample();
        const auto [first, last] = due.equal_range(frame);
        for (auto it = first; it != last; ++it) {
            const ScenarioExpectation& e = *it->second;
            ExpectationResult result{e.line, frame, 0, 0, e.description, ""};
            if (e.always) result.lastFrame = frames;
            if (e.untilMs) result.lastFrame = std::max(frame, frameAt(*e.untilMs, scenario.frameMs));
            active.push_back(Active{&e, std::move(result)});
        }
        for (Active& check : active) {
            ExpectationResult& result = check.result;
            if (result.brokenAt == 0 && result.failure.empty()) {
                run.line = check.expectation->line;
                result.failure = check.expectation->check(run);
                if (!result.failure.empty() && result.lastFrame != 0) result.brokenAt = frame;
            }
        }
        std::erase_if(active, [&results, frame](Active& check) {
            if (std::max(check.result.frame, check.result.lastFrame) != frame) return false;
            results.push_back(std::move(check.result));
            return true;
        });
        if (const std::string reason = options.stopReason ? options.stopReason() : std::string(); !reason.empty()) {
            played = frame;
            run.errors.push_back(reason);
            const std::string unchecked = "it was never checked: the run stopped at frame " + std::to_string(frame);
            for (Active& check : active) {
                if (check.result.failure.empty()) check.result.failure = unchecked;
                results.push_back(std::move(check.result));
            }
            for (auto it = due.upper_bound(frame); it != due.end(); ++it) {
                const ScenarioExpectation& e = *it->second;
                results.push_back(ExpectationResult{e.line, it->first, 0, 0, e.description, unchecked});
            }
            break;
        }
    }
    options.build ? options.build->unload() : unloadPlugin();
    // The sinks belong to the caller and the reader to this call: none outlives the run.
    record.sinks.clear();

    RunResult result;
    result.frames = played;
    result.frameMs = scenario.frameMs;
    result.lengthMs = static_cast<std::uint32_t>(played * scenario.frameMs);
    result.nativeCalls = std::accumulate(run.calls.begin(), run.calls.end(), std::size_t{0});
    result.expectations = std::move(results);
    result.violations = violations();
    result.errors = std::move(run.errors);
    return result;
}

}  // namespace sim
