// Telling a run: the trace's native calls and events, frame by frame, together with the changes of
// the plug-in's transformed flag and bullet counter between one frame's sample and the next.
#include "sim/scenario/timeline.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "sim/world/world.h"

namespace sim {
namespace {

// Builds the timeline in one pass over the frames and prints it. Within a frame the scenario's
// notes come first, then the trace records, then the comparison of the frame's sample with the one
// before. Records leave the frame's spat bullets for that comparison, which works out absorption
// and the counter from them. A transformation sequence opens when the flag is set, or at a
// fade-out while the flag was set, and closes at the next fade-in.
constexpr int hoovesFlag = 207;  // the mount's burning-hooves config flag

std::string formatPoint(float x, float y, float z) {
    // Very large coordinates are cut at the buffer's end by snprintf, not written past it.
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
    return text;
}

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// Keeps references to the run and the world, so both must outlive it, and gives its timeline away
// at the end, so one object serves for one build.
class Builder {
public:
    Builder(const RunResult& run, const World& world) : run_(run), world_(world) {
        timeline_.frameMs = run.frameMs;
        // secondsAt multiplies by the timeline's own frameMs, so that has to be set first.
        timeline_.length = timeline_.secondsAt(run.frames);
        // The player's ped can change during a run; every handle it had in a sample is later told
        // as the player.
        for (const FrameSample& s : run.samples) {
            playerPeds_.insert(s.player);
        }
    }

    Timeline build(const Trace& trace) {
        std::size_t next = 0;
        std::size_t note = 0;
        if (!run_.samples.empty()) {
            timeline_.counter.push_back(TimePoint{0, "", run_.samples.front().bulletCount});
        }
        // Both cursors only move forward and stop at the first item of another frame, so notes and
        // records must be in frame order: one out of place would hold back all that follow it.
        for (std::uint64_t frame = 0; frame <= run_.frames; ++frame) {
            for (; note < run_.notes.size() && run_.notes[note].frame == frame; ++note) {
                add(frame, "world", run_.notes[note].text);
            }
            for (; next < trace.records.size() && trace.records[next].frame == frame; ++next) {
                record(trace.records[next]);
            }
            // Samples are indexed by frame number, and frame 0 has none before it to compare with.
            if (frame > 0 && frame < run_.samples.size()) {
                stateChanges(run_.samples[frame - 1], run_.samples[frame]);
            }
            // Must come after stateChanges, which reads the list, and before the next frame's
            // records, or bullets would be counted again.
            spatThisFrame_.clear();
        }
        closeSpans();
        return std::move(timeline_);
    }

private:
    double at(std::uint64_t frame) const { return timeline_.secondsAt(frame); }

    const FrameSample& sampleAt(std::uint64_t frame) const {
        // A frame past the last sample reads the last one; with no samples at all, at() throws.
        return run_.samples.at(std::min<std::size_t>(static_cast<std::size_t>(frame), run_.samples.size() - 1));
    }

    std::string modelName(std::uint32_t model) const {
        const auto found = world_.models.find(model);
        return found != world_.models.end() ? found->second.name : "model " + std::to_string(model);
    }

    std::string entityName(int handle) const {
        // Asked before the world is searched, so a former player ped is still named when its
        // entity is gone.
        if (playerPeds_.count(handle) != 0) return "the player";
        const auto found = world_.entities.find(handle);
        if (found == world_.entities.end()) return "entity " + std::to_string(handle);
        // A weapon or mount is known only by another entity pointing at it, so all entities are
        // searched before the handle falls back to its model's name.
        for (const auto& [other, entity] : world_.entities) {
            if (entity.weaponObject == handle) return "the weapon (" + modelName(found->second.model) + ")";
            if (entity.mount == handle || entity.lastMount == handle) return "the mount";
        }
        return "the " + modelName(found->second.model);
    }

    // The same thing in consecutive frames becomes one entry with a count.
    void add(std::uint64_t frame, const std::string& who, const std::string& text) {
        // Only the newest entry is compared. The same text in frames 10, 11 and 12 gives one entry
        // with lastFrame 12 and repeats 3; again in frame 14 it starts a new one, as it does when
        // another entry came between.
        if (!timeline_.entries.empty()) {
            TimelineEntry& last = timeline_.entries.back();
            if (last.who == who && last.text == text && frame <= last.lastFrame + 1) {
                last.lastFrame = frame;
                ++last.repeats;
                return;
            }
        }
        timeline_.entries.push_back(TimelineEntry{frame, frame, who, text, 1});
    }

    void record(const TraceRecord& r) {
        const double time = at(r.frame);
        if (r.kind == "event") {
            event(r, time);
            return;
        }
        if (r.name == "playTransformAnim") {
            add(r.frame, "plug-in", "plays the transformation animation");
        } else if (r.name == "fadeOutScreen" || r.name == "fadeInScreen") {
            fade(r, time);
        } else if (r.name == "addExplosion") {
            const float x = r.argFloat(0), y = r.argFloat(1), z = r.argFloat(2);
            // The point is stored for every explosion, even where add folds the text into the
            // entry before.
            timeline_.explosions.push_back(TimePoint{time, formatPoint(x, y, z), r.argInt(3)});
            add(r.frame, "plug-in", "explosion of type " + std::to_string(r.argInt(3)) + " at " + formatPoint(x, y, z));
        } else if (r.name == "shootBullet") {
            // Only kept for now: the counter after each bullet can be worked out once the frame's
            // sample is compared.
            spatThisFrame_.push_back(formatPoint(r.argFloat(3), r.argFloat(4), r.argFloat(5)));
        } else if (r.name == "startFireOnBone" && !r.result.empty() && r.result[0] != 0) {
            // A call whose result is empty or 0 lit nothing worth telling and is passed over.
            add(r.frame, "plug-in", "lights flame " + std::to_string(static_cast<std::int32_t>(r.result[0])) + " on " +
                                        entityName(r.argInt(1)));
        } else if (r.name == "makePlayerInvincible") {
            add(r.frame, "plug-in", r.argUnsigned(1) != 0 ? "makes the player invincible" : "makes the player mortal again");
        } else if (r.name == "setPedFlag" && r.argInt(1) == hoovesFlag) {
            // Set in every frame; only a change is worth telling.
            const bool burning = r.argUnsigned(2) != 0;
            const auto known = hooves_.find(r.argInt(0));
            if (known == hooves_.end() || known->second != burning) {
                hooves_[r.argInt(0)] = burning;
                // A first value of false is remembered but not told, since nothing was put out.
                // For false, true, true, false the second call tells the burning and the fourth
                // the putting out.
                if (burning || known != hooves_.end()) {
                    add(r.frame, "plug-in", burning ? "sets the mount's hooves burning" : "puts out the mount's hooves");
                }
            }
        }
    }

    void event(const TraceRecord& r, double time) {
        // The code starts after the four characters of "key ", and strtoul stops at the space
        // behind it: "key 47 down" gives 0x47, which is 71.
        if (r.name == "keyDown" || r.name == "keyUp") {
            // "key 47 down": the code in hex.
            const unsigned long code = std::strtoul(r.detail.c_str() + 4, nullptr, 16);
            const bool down = r.name == "keyDown";
            (down ? timeline_.keyPresses : timeline_.keyReleases).push_back(TimePoint{time, keyNameOfCode(code), static_cast<int>(code)});
            add(r.frame, "player", (down ? "presses " : "releases ") + keyNameOfCode(code));
        } else if (r.name == "scriptStarted") {
            add(r.frame, "host", "starts the plug-in's script");
        } else if (r.name == "modelSwitched" || r.name == "effectEnded" || r.name == "animFailed" ||
                   r.name == "effectFailed" || r.name == "animDictUnknown") {
            add(r.frame, "game", r.detail);
        } else if (r.name == "effectStopped") {
            // "effect 2 stopped": every effect the plug-in starts is a flame.
            add(r.frame, "plug-in", "puts out flame " + r.detail.substr(7, r.detail.find(" stopped") - 7));
        } else if (r.name == "violation") {
            timeline_.violations.push_back(TimePoint{time, r.detail, 0});
            add(r.frame, "VIOLATION", r.detail);
        }
    }

    void fade(const TraceRecord& r, double time) {
        const bool out = r.name == "fadeOutScreen";
        // The argument is in milliseconds: 500 gives a span of 0.5 s. The end is computed from the
        // call, not observed, so a fade begun late can reach past the run's length.
        const double duration = r.argInt(0) / 1000.0;
        (out ? timeline_.fadeOuts : timeline_.fadeIns).push_back(TimeSpan{time, time + duration, ""});
        add(r.frame, "plug-in", std::string(out ? "fades the screen out" : "fades the screen in") + " over " +
                                    std::to_string(r.argInt(0)) + " ms");
        // The sample of this frame is taken at its end, so the state before the fade is that of
        // the previous frame. If the flag is first set in the same frame as the fade-out, it still
        // reads as unset and the fade is not mistaken for turning back.
        const FrameSample& before = sampleAt(r.frame - 1);
        if (out && !sequence_ && before.transformed) {
            sequence_ = TimeSpan{time, time, "turning back"};
            sequenceFromModel_ = before.playerModel;
            add(r.frame, "plug-in", "begins turning back");
        } else if (!out && sequence_) {
            sequence_->end = time;
            timeline_.sequences.push_back(*sequence_);
            // Whether the sequence worked is judged by the model: the one at the end of the
            // fade-in's frame against the one kept when the sequence began. Equal models mean that
            // the switch did not happen.
            const std::uint32_t model = sampleAt(r.frame).playerModel;
            const bool wayIn = sequence_->label != "turning back";
            if (model == sequenceFromModel_) {
                add(r.frame, "plug-in", std::string(wayIn ? "finished the way in" : "finished the way back") +
                                            ", but the player is still " + modelName(model) + ": the model did not switch");
            } else {
                add(r.frame, "plug-in", (wayIn ? "transformed into " : "turned back into ") + modelName(model));
            }
            // Lets a later fade-out or flag change open the next sequence.
            sequence_.reset();
        }
    }

    void stateChanges(const FrameSample& before, const FrameSample& now) {
        const double time = at(now.frame);
        if (now.transformed != before.transformed) {
            if (now.transformed) {
                transformedSince_ = time;
                // A sequence already under way keeps its start, label and model.
                if (!sequence_) {
                    // The flag is set as the way in starts.
                    sequence_ = TimeSpan{time, time, "turning into the burning figure"};
                    sequenceFromModel_ = before.playerModel;
                    add(now.frame, "plug-in", "begins the transformation");
                }
            } else if (transformedSince_) {
                timeline_.transformed.push_back(TimeSpan{*transformedSince_, time, "transformed"});
                transformedSince_.reset();
            }
        }
        // Absorption comes before spitting within a frame, and each spat bullet lowers the counter by one.
        const auto spatCount = static_cast<std::int32_t>(spatThisFrame_.size());
        // Adding back the spat bullets shows what came in. With 5 before, 6 now and 2 spat, the
        // gain is 6 - 5 + 2 = 3: the counter rose to 8, then fell to 7 and 6.
        const std::int32_t gain = now.bulletCount - before.bulletCount + spatCount;
        // Compares only the ends of the frame: one bullet absorbed and one spat leave no counter
        // point, though both are still told below.
        if (now.bulletCount != before.bulletCount) {
            timeline_.counter.push_back(TimePoint{time, "", now.bulletCount});
        }
        if (gain > 0) {
            timeline_.absorbed.push_back(TimePoint{time, "", gain});
            absorbed(now, gain, now.bulletCount + spatCount);
        }
        // Starts from the peak before spitting and counts down, so the last bullet's value equals
        // the sample's.
        std::int32_t count = now.bulletCount + spatCount;
        for (const std::string& target : spatThisFrame_) {
            --count;
            timeline_.spat.push_back(TimePoint{time, target, count});
            add(now.frame, "plug-in", "spat a bullet at " + target + ", counter " + std::to_string(count));
        }
    }

    // Absorption goes on frame after frame while impacts stay near the player: one entry per stretch.
    void absorbed(const FrameSample& now, std::int32_t gain, std::int32_t counter) {
        if (absorbing_ && absorbing_->lastFrame + 1 == now.frame) {
            absorbing_->lastFrame = now.frame;
            absorbing_->gain += gain;
        } else {
            // The entry is remembered by its index, as the vector may move its elements when it
            // grows. Its text is filled in below and rewritten while the stretch lasts, even if
            // other entries have followed.
            absorbing_ = Absorbing{timeline_.entries.size(), now.frame, now.frame, gain};
            timeline_.entries.push_back(TimelineEntry{now.frame, now.frame, "plug-in", "", 1});
        }
        TimelineEntry& entry = timeline_.entries[absorbing_->entry];
        entry.lastFrame = now.frame;
        const std::string bullets = absorbing_->gain == 1 ? "1 bullet" : std::to_string(absorbing_->gain) + " bullets";
        // One frame length is added because both end frames count: frames 10 to 14 at 20 ms give
        // 0.28 - 0.20 + 0.02 = 0.10 s. A single frame gets no duration.
        entry.text = "absorbed " + bullets +
                     (absorbing_->lastFrame > absorbing_->firstFrame
                          ? " in " + formatSeconds(at(absorbing_->lastFrame) - at(absorbing_->firstFrame) +
                                                   run_.frameMs / 1000.0)
                          : "") +
                     ", counter " + std::to_string(counter);
    }

    void closeSpans() {
        // Whatever is still open when the run ends is drawn up to its end. An absorption needs no
        // closing, as its entry is kept current.
        if (transformedSince_) {
            timeline_.transformed.push_back(TimeSpan{*transformedSince_, timeline_.length, "transformed"});
        }
        if (sequence_) {
            sequence_->end = timeline_.length;
            timeline_.sequences.push_back(*sequence_);
        }
    }

    struct Absorbing {
        std::size_t entry;
        std::uint64_t firstFrame;
        std::uint64_t lastFrame;
        std::int32_t gain;
    };

    const RunResult& run_;
    const World& world_;
    Timeline timeline_;
    std::set<int> playerPeds_;
    // The last burning flag told for each ped handle; no entry means the flag has not been seen
    // yet.
    std::map<int, bool> hooves_;
    std::optional<TimeSpan> sequence_;
    // Has a meaning only while sequence_ is set.
    std::uint32_t sequenceFromModel_ = 0;
    std::optional<double> transformedSince_;
    std::optional<Absorbing> absorbing_;
    std::vector<std::string> spatThisFrame_;
};

}  // namespace

Timeline buildTimeline(const Trace& trace, const RunResult& run, const World& world) {
    return Builder(run, world).build(trace);
}

void printTimeline(const Timeline& timeline, std::ostream& out) {
    char line[64];
    for (const TimelineEntry& entry : timeline.entries) {
        // The widest name, "VIOLATION", fills its nine columns exactly, so the texts line up. The
        // text itself goes straight to the stream and is not bound by the buffer.
        std::snprintf(line, sizeof line, "%9.2f s  %-9s ", timeline.secondsAt(entry.frame), entry.who.c_str());
        out << line << entry.text;
        if (entry.repeats > 1) {
            out << " (in " << entry.repeats << " frames, until " << formatSeconds(timeline.secondsAt(entry.lastFrame)) << ")";
        }
        out << '\n';
    }
}

}  // namespace sim
