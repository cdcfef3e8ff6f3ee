// Telling a game's trace as a story, from its calls and the game's answers.
#include "sim/report/gameStory.h"

#include <algorithm>
#include <map>

#include "sim/calls/pluginCalls.h"

namespace sim {
namespace {

// The story of a game's calls, record by record: a frame's end is told at the next frame's first
// record.
class CallsStory {
public:
    explicit CallsStory(StorySink& sink) : sink_(sink) {}
    void record(const TraceRecord& record) {
        if (!started_ || record.frame != sample_.frame) endFrameBefore(record.frame);
        const PluginDeed deed = reading_.read(record);
        // What the game answered of the player, its mounts and weapon and the names hashed, as the
        // reading took it, names them in the story.
        const PluginReading& now = reading_.now();
        sample_.player = now.player;
        sample_.playerModel = now.playerModel;
        if (record.is(Event::profileWrite)) ++sample_.settingsWrites;
        if (deed.kind == PluginDeed::Kind::nameHashed || names_.player != now.player || player_.mount != now.mount ||
            player_.lastMount != now.lastMount || player_.weaponObject != now.weaponObject) {
            gatherNames(now);
            sink_.names(names_);
        }
        sink_.record(record);
    }
    void finish() {
        if (started_) endFrameBefore(sample_.frame + 1);
    }

private:
    // The names as the calls have told them: the player with its mounts and weapon, each of those
    // an entity of a model the trace does not name, and the models by the names the plug-in hashed.
    void gatherNames(const PluginReading& now) {
        player_ = WorldNames::Named{now.player, now.playerModel, now.mount, now.lastMount, now.weaponObject};
        names_.player = now.player;
        names_.models = now.modelNames;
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
    WorldNames::Named player_;  // the player as last named
    bool started_ = false;
};

}  // namespace

GameFrames numberGameFrames(std::vector<TraceRecord>& records) {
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
    return GameFrames{frameMs, records.empty() ? 1 : records.back().frame + 1};
}

void tellGameStory(const std::vector<TraceRecord>& records, const GameFrames& frames, StorySink& sink) {
    CallsStory story(sink);
    std::size_t calls = 0;
    for (const TraceRecord& record : records) {
        story.record(record);
        calls += record.kind == RecordKind::native ? 1 : 0;
    }
    story.finish();
    RunResult run;
    run.frames = frames.frames;
    run.frameMs = frames.frameMs;
    run.lengthMs = static_cast<std::uint32_t>(frames.frames * frames.frameMs);
    run.nativeCalls = calls;
    sink.end(run);
}

}  // namespace sim
