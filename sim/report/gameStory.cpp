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
    CallsStory(StorySink& sink, const GameFrames& frames) : sink_(sink) {
        reading_.startFrom(frames.startsTransformed, frames.startCounter);
    }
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
        sample_.transformed = reading_.now().transformed;
        sample_.bulletCount = reading_.now().counter;
        if (!started_) {
            // The first frame's state before anything: the story's frame 0.
            started_ = true;
            sample_.frame = frame == 0 ? 0 : frame - 1;
        }
        sink_.frameEnd(sample_);
        sample_.frame = frame;
    }

    StorySink& sink_;
    PluginCalls reading_;
    FrameSample sample_;
    WorldNames names_;
    WorldNames::Named player_;  // the player as last named
    bool started_ = false;
};

// The most common time between two of the trace's frames: between the last tick counts answered
// in two frames that follow each other.
class FrameGaps {
public:
    void add(const TraceRecord& record) {
        if (record.tick != 0 && firstAnswer == 0) firstAnswer = record.tick;
        if (seen_ && record.frame != frame_) {
            if (record.frame == frame_ + 1 && lastTick_ != 0 && frameTick_ > lastTick_) {
                ++gaps_[frameTick_ - lastTick_];
            }
            lastTick_ = record.frame == frame_ + 1 ? frameTick_ : 0;
        }
        frame_ = record.frame;
        frameTick_ = record.tick;
        seen_ = true;
    }
    // The shortest of the most common; when the trace tells nothing, a 30 frames a second game's.
    std::uint32_t frameMs() const {
        const auto most = std::max_element(gaps_.begin(), gaps_.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return most != gaps_.end() ? most->first : 33;
    }
    std::uint32_t firstAnswer = 0;

private:
    std::map<std::uint32_t, std::size_t> gaps_;
    std::uint64_t frame_ = 0;
    std::uint32_t frameTick_ = 0;  // the last tick count answered by the current frame's latest record
    std::uint32_t lastTick_ = 0;   // the previous frame's last, 0 when it is not the frame just before
    bool seen_ = false;
};

// Numbers the records as the game's frames, in order. The time since the first tick count
// answered: from the answers, and across the waits the plug-in asks no tick count in (the
// sequence's), from the time each wait asked for.
class GameFrameNumbering {
public:
    explicit GameFrameNumbering(const GameFrames& frames) : frameMs_(frames.frameMs) {
        // A trace that lost its start counts from the script's first tick count, as the run did, from
        // its frame 0.
        if (frames.scriptFirstTick && frames.firstAnswer >= *frames.scriptFirstTick) {
            ticked_ = true;
            firstTick_ = *frames.scriptFirstTick;
            lastAnswer_ = frames.firstAnswer;
            elapsed_ = frames.firstAnswer - firstTick_;
            gameFrame_ = (elapsed_ + frameMs_ / 2) / frameMs_;
        }
    }
    void number(TraceRecord& record) {
        if (!started_) {
            started_ = true;
            traceFrame_ = record.frame;
            if (!ticked_) firstFrame_ = gameFrame_ = record.frame;
        }
        if (record.tick != 0 && !ticked_) {
            ticked_ = true;
            firstTick_ = lastAnswer_ = record.tick;
        }
        if (record.tick != lastAnswer_ && record.tick != 0) {
            elapsed_ = std::max<std::uint64_t>(elapsed_, record.tick - firstTick_);
            lastAnswer_ = record.tick;
        }
        const std::uint64_t before = gameFrame_;
        if (record.frame != traceFrame_) {
            // Each of the trace's frames is one of the game's at least.
            gameFrame_ = std::max(gameFrame_ + 1, firstFrame_ + (elapsed_ + frameMs_ / 2) / frameMs_);
            traceFrame_ = record.frame;
        }
        record.frame = gameFrame_;
        // A key's message is told at its own tick, which the handler read: within the wait it came in,
        // never before what was told already.
        if ((record.is(Event::keyDown) || record.is(Event::keyUp)) && ticked_ && record.tick >= firstTick_) {
            const std::uint64_t own = firstFrame_ + (record.tick - firstTick_ + frameMs_ / 2) / frameMs_;
            record.frame = std::clamp(own, before, gameFrame_);
        }
        if (record.is(Event::wait) && !record.args.empty()) {
            elapsed_ += std::max<std::uint64_t>(record.args[0], frameMs_);
        }
    }
    std::uint64_t frames() const { return started_ ? gameFrame_ + 1 : 1; }

private:
    std::uint32_t frameMs_;
    bool started_ = false;
    bool ticked_ = false;
    std::uint64_t firstFrame_ = 0;
    std::uint64_t traceFrame_ = 0;
    std::uint64_t gameFrame_ = 0;
    std::uint32_t firstTick_ = 0;
    std::uint32_t lastAnswer_ = 0;
    std::uint64_t elapsed_ = 0;
};

}  // namespace

bool numberGameFrames(const GameRecordPass& pass, GameFrames& frames) {
    FrameGaps gaps;
    if (!pass([&gaps](TraceRecord& record) { gaps.add(record); })) return false;
    frames.frameMs = gaps.frameMs();
    frames.firstAnswer = gaps.firstAnswer;
    GameFrameNumbering numbering(frames);
    if (!pass([&numbering](TraceRecord& record) { numbering.number(record); })) return false;
    frames.frames = numbering.frames();
    return true;
}

bool tellGameStory(const GameRecordPass& pass, const GameFrames& frames, StorySink& sink) {
    CallsStory story(sink, frames);
    GameFrameNumbering numbering(frames);
    std::size_t calls = 0;
    const bool read = pass([&](TraceRecord& record) {
        numbering.number(record);
        story.record(record);
        calls += record.kind == RecordKind::native ? 1 : 0;
    });
    if (!read) return false;
    story.finish();
    RunResult run;
    run.frames = frames.frames;
    run.frameMs = frames.frameMs;
    run.lengthMs = static_cast<std::uint32_t>(frames.frames * frames.frameMs);
    run.nativeCalls = calls;
    sink.end(run);
    return true;
}

}  // namespace sim
