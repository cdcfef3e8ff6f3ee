// Telling a run: the trace's native calls and events, frame by frame, together with the changes of
// the plug-in's state between one frame's sample and the next, built as the run plays.
#include "sim/report/timeline.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "combat/bulletAbsorption.h"
#include "host/vec3.h"
#include "input/keyStateTable.h"
#include "input/settings.h"
#include "sim/calls/pluginCalls.h"
#include "sim/record/printableText.h"
#include "sim/report/timelineMarks.h"
#include "sim/report/timelineStory.h"
#include "sim/scenario/scenarioKeys.h"

namespace sim {
namespace {

// The picture keeps about this many marks of one kind across its width; finer detail than that
// would fall within one pixel.
constexpr double pictureSlots = 1000;

struct Builder : TimelineBuilder {
    Builder(std::uint32_t frameMs, std::uint64_t frames) {
        timeline_.frameMs = frameMs;
        timeline_.length = timeline_.secondsAt(frames);
        const double slot = timeline_.length / pictureSlots;
        marks_.setResolution(slot > frameMs / 1000.0 ? slot : 0);
    }

    // ---- names ----

    double at(std::uint64_t frame) const { return timeline_.secondsAt(frame); }

    std::string modelName(std::uint32_t model) const {
        const auto found = names_.models.find(model);
        return found != names_.models.end() ? found->second : "model " + std::to_string(model);
    }

    // A binary search, so names_.entities must be sorted by handle; in an unsorted list, handles
    // that are there would be missed. The pointer leads into names_ and is stale once names()
    // replaces it. Null means the handle is not among the names.
    const WorldNames::Named* named(int handle) const {
        const auto found = std::lower_bound(names_.entities.begin(), names_.entities.end(), handle,
                                            [](const WorldNames::Named& n, int h) { return n.handle < h; });
        return found != names_.entities.end() && found->handle == handle ? &*found : nullptr;
    }

    // playerPeds_ holds the player's handle from each sample so far, so a handle the player had in
    // an earlier frame is still told as the player.
    bool isPlayer(int handle) const { return handle == names_.player || playerPeds_.count(handle) != 0; }

    std::string entityName(int handle) const {
        if (isPlayer(handle)) return "the player";
        const WorldNames::Named* found = named(handle);
        if (found == nullptr) return "entity " + std::to_string(handle);
        // What an entity is to another one (its weapon, its mount) is told in preference to its
        // own model. The holder can be any named entity, not just the player.
        for (const WorldNames::Named& entity : names_.entities) {
            if (entity.weaponObject == handle) {
                // A game's trace does not name the weapon's model.
                return found->model == 0 ? "the weapon" : "the weapon (" + modelName(found->model) + ")";
            }
            if (entity.mount == handle || entity.lastMount == handle) return "the mount";
        }
        return "the " + modelName(found->model);
    }

    // Which of the player's horses a handle is: the one it rides now, the one it rode last, or both.
    std::string mountName(int handle) const {
        if (const WorldNames::Named* player = named(names_.player)) {
            const bool current = player->mount == handle;
            const bool last = player->lastMount == handle;
            if (current && !last) return "the current mount";
            if (last && !current) return "the last mount";
        }
        // Reached when the handle is both mounts, when it is neither, and when the names hold no
        // entry for the player; "current" or "last" would then tell nothing apart.
        return "the mount";
    }

    // ---- what comes in ----

    void note(const ScenarioNote& n) override { story_.add(n.frame, "world", n.text); }
    void settingsEdited(const ScenarioNote& n) override { editNotes_.push_back(n.text); }
    void names(const WorldNames& names) override { names_ = names; }

    void record(const TraceRecord& r) override {
        const double time = at(r.frame);
        const PluginDeed deed = calls_.read(r);
        if (r.kind == RecordKind::event) {
            event(r, time);
            return;
        }
        using Kind = PluginDeed::Kind;
        if (deed.step == SequenceStep::wayInBegins && !sequence_) beginSequence(r.frame, true, previous_.playerModel);
        if (deed.kind == Kind::animationPlayed) {
            story_.add(r.frame, "plug-in", "plays the transformation animation");
        } else if (deed.kind == Kind::fade) {
            fade(r.frame, deed, time);
        } else if (deed.kind == Kind::explosion) {
            marks_.explosion(TimePoint{time, "", deed.value});
            thisFrame_.fireExplosion = thisFrame_.fireExplosion || deed.fireAmmo;
            story_.add(r.frame, "plug-in",
                       "explosion of type " + std::to_string(deed.value) + " at " + describe(deed.at));
        } else if (deed.kind == Kind::bulletSpat) {
            thisFrame_.spat.push_back(describe(deed.at));
        } else if (deed.kind == Kind::flameLit && deed.handle != 0) {
            flames_[deed.handle] = deed.body;
            marks_.openSpan(deed.body ? timeline_.bodyFlames : timeline_.muzzleFlames,
                            deed.body ? bodyLit_ : muzzleLit_, time);
            story_.add(r.frame, "plug-in",
                       "lights flame " + std::to_string(deed.handle) + " on " + entityName(deed.entity));
        } else if (deed.kind == Kind::invincibility) {
            if (deed.on) {
                marks_.openSpan(timeline_.invincible, invincibleSince_, time);
            } else {
                TimelineMarks::closeSpan(timeline_.invincible, invincibleSince_, time);
            }
            story_.add(r.frame, "plug-in", deed.on ? "makes the player invincible" : "makes the player mortal again");
        } else if (deed.kind == Kind::hooves) {
            hooves(r.frame, deed, time);
        } else if (deed.kind == Kind::dictionaryWait) {
            wait(dictionaryWait_, r.frame, deed.on, "waits for the animation dictionary to load");
        } else if (deed.kind == Kind::effectAssetWait) {
            wait(assetWait_, r.frame, deed.on, "waits for the effect asset to be ready");
        } else if (deed.kind == Kind::modelChecked && sequence_ && !deed.usability) {
            target_ = deed.model;
            targetRefused_ = deed.on ? "" : " (the game has no such model)";
        } else if (deed.kind == Kind::modelChecked && sequence_ && !deed.on) {
            targetRefused_ = " (the game calls that model unusable)";
        } else if (deed.kind == Kind::aimRayCast) {
            (deed.fireAmmo ? thisFrame_.fireAmmoCasts : thisFrame_.spitCasts) += 1;
        } else if (deed.kind == Kind::impactRoll) {
            ++thisFrame_.rolls;
        }
    }

    // A wait of the plug-in's for the game: one line per stretch, and the frame it began.
    void wait(std::optional<std::uint64_t>& since, std::uint64_t frame, bool waiting, const char* text) {
        if (!waiting) {
            // Because the end of a wait empties it, a value still set in finish means that the
            // game never let the plug-in go on.
            since.reset();
            return;
        }
        // Keeps the first frame of the stretch: for a wait in frames 40 to 45 it stays 40, the
        // time that finish names if the wait is still on.
        if (!since) since = frame;
        story_.add(frame, "plug-in", text);
    }

    void hooves(std::uint64_t frame, const PluginDeed& deed, double time) {
        // Set in every frame; only a change is worth telling.
        const bool burning = deed.on;
        const auto known = hooves_.find(deed.handle);
        if (known == hooves_.end() || known->second != burning) {
            hooves_[deed.handle] = burning;
            // Hooves first seen not burning are noted without a line, as nothing was put out. The
            // test of known still works after the insertion above: a std::map keeps its iterators
            // valid, end() included.
            if (burning || known != hooves_.end()) {
                const std::string mount = mountName(deed.handle);
                story_.add(frame, "plug-in",
                           burning ? "sets " + mount + "'s hooves burning" : "puts out " + mount + "'s hooves");
            }
        }
        // One span serves all the horses: it stays open while at least one has burning hooves, so
        // changing from one burning horse to another in between does not close it.
        const bool any = std::any_of(hooves_.begin(), hooves_.end(), [](const auto& h) { return h.second; });
        if (any) {
            marks_.openSpan(timeline_.hooves, hoovesSince_, time);
        } else {
            TimelineMarks::closeSpan(timeline_.hooves, hoovesSince_, time);
        }
    }

    void flameOut(int handle, double time) {
        const auto found = flames_.find(handle);
        // A handle that is not a lit flame, or whose flame is already out, changes nothing, so two
        // events for one effect do no harm.
        if (found == flames_.end()) return;
        // Copied before the erase, which makes found invalid.
        const bool body = found->second;
        flames_.erase(found);
        // With body flames 5 and 6 lit, the end of 5 leaves the span open and the end of 6 closes
        // it. Muzzle flames do not count towards it.
        const bool stillLit = std::any_of(flames_.begin(), flames_.end(),
                                          [body](const auto& f) { return f.second == body; });
        if (!stillLit) {
            TimelineMarks::closeSpan(body ? timeline_.bodyFlames : timeline_.muzzleFlames, body ? bodyLit_ : muzzleLit_,
                                     time);
        }
    }

    void event(const TraceRecord& r, double time) {
        if (r.is(Event::keyDown) || r.is(Event::keyUp)) {
            const unsigned long code = r.argUnsigned(0);
            const bool down = r.is(Event::keyDown);
            story_.add(r.frame, "player", (down ? "presses " : "releases ") + keyNameOfCode(code));
            if (down) {
                keyCombination(code, time);
                if (r.args.size() > 1 && r.args[1] == 0) {
                    noRepeatSince_[code] = r.frame;
                } else {
                    noRepeatSince_.erase(code);
                }
            } else {
                marks_.mark(timeline_.keyReleases, TimePoint{time, keyNameOfCode(code), static_cast<int>(code)}, false);
                heldInOrder_.erase(std::remove(heldInOrder_.begin(), heldInOrder_.end(), code), heldInOrder_.end());
                noRepeatSince_.erase(code);
                keyReleased(code, r.frame);
            }
        } else if (r.is(Event::profileWrite) && r.texts.size() > 2) {
            writes_.push_back(r.texts[0] + "/" + r.texts[1] + "=" + r.texts[2]);
        } else if (r.is(Event::scriptStarted)) {
            story_.add(r.frame, "host", "starts the plug-in's script");
        } else if (r.is(Event::modelSwitched) || r.is(Event::animFailed) || r.is(Event::effectFailed) ||
                   r.is(Event::animDictUnknown)) {
            story_.add(r.frame, "game", r.detail);
        } else if (r.is(Event::effectEnded)) {
            story_.add(r.frame, "game", r.detail);
            flameOut(r.argInt(0), time);
        } else if (r.is(Event::effectStopped)) {
            // Every effect the plug-in starts is a flame.
            story_.add(r.frame, "plug-in", "puts out flame " + std::to_string(r.argInt(0)));
            flameOut(r.argInt(0), time);
        } else if (r.is(Event::violation)) {
            timeline_.violations.push_back(TimePoint{time, r.detail, 0});
            story_.add(r.frame, "VIOLATION", r.detail);
        }
    }

    // A press is labelled with the keys held when it came, in the order they went down ("Ctrl+G");
    // a press still held when the next one comes is part of that one's combination and loses its
    // own label.
    void keyCombination(unsigned long code, double time) {
        std::string label;
        for (const unsigned long down : heldInOrder_) {
            if (down != code) label += keyNameOfCode(down) + "+";
        }
        label += keyNameOfCode(code);
        std::vector<TimePoint>& presses = timeline_.keyPresses;
        if (!presses.empty() && held(static_cast<unsigned long>(presses.back().value))) presses.back().label.clear();
        marks_.mark(presses, TimePoint{time, label, static_cast<int>(code)}, false);
        if (!held(code)) heldInOrder_.push_back(code);
    }

    bool held(unsigned long code) const {
        return std::find(heldInOrder_.begin(), heldInOrder_.end(), code) != heldInOrder_.end();
    }

    // The toggle combination released while a sequence plays waits for the loop to test the keys
    // again, after the sequence; by then it is usually too old to count.
    void keyReleased(unsigned long code, std::uint64_t frame) {
        if (!sequence_ || lostCombination_) return;
        const SettingRow& holdRow = settingRow(Setting::holdKey);
        const SettingRow& pressRow = settingRow(Setting::pressKey);
        const unsigned long hold = calls_.setting(holdRow.section, holdRow.key, holdRow.defaultValue);
        const unsigned long press = calls_.setting(pressRow.section, pressRow.key, pressRow.defaultValue);
        if (code == press && held(hold)) {
            lostCombination_ = LostCombination{frame, keyNameOfCode(hold) + "+" + keyNameOfCode(press), 0};
        }
    }

    std::string lostCombinationText(const char* fate) const {
        return "the " + lostCombination_->keys + " of " + secondsText(at(lostCombination_->frame)) +
               " came while the sequence played and " + fate;
    }

    void fade(std::uint64_t frame, const PluginDeed& deed, double time) {
        const bool out = deed.on;
        (out ? timeline_.fadeOuts : timeline_.fadeIns).push_back(TimeSpan{time, time + deed.value / 1000.0, ""});
        // The way back opens with its fade.
        if (deed.step == SequenceStep::wayBackBegins && !sequence_) beginSequence(frame, false, previous_.playerModel);
        story_.add(frame, "plug-in",
                   std::string(out ? "fades the screen out" : "fades the screen in") + " over " +
                       std::to_string(deed.value) + " ms");
        if (deed.step == SequenceStep::ends && sequence_) {
            sequence_->end = time;
            sequenceEnds_ = frame;
        }
    }

    void beginSequence(std::uint64_t frame, bool wayIn, std::uint32_t fromModel) {
        sequence_ = TimeSpan{at(frame), at(frame), wayIn ? "turning into the burning figure" : "turning back"};
        story_.add(frame, "plug-in", wayIn ? "begins the transformation" : "begins turning back");
        sequenceFromModel_ = fromModel;
        target_.reset();
        targetRefused_.clear();
        // Whatever combination was pending has just started this sequence.
        lostCombination_.reset();
    }

    // The fade-in ends the sequence; the sample at the end of its frame shows the model it left.
    void endSequence(const FrameSample& now) {
        timeline_.sequences.push_back(*sequence_);
        const std::uint32_t model = now.playerModel;
        // The label is what tells the two ways apart, so this text must stay the same as the one
        // fade() gives to beginSequence.
        const bool wayIn = sequence_->label != "turning back";
        const std::string finished = wayIn ? "finished the way in" : "finished the way back";
        std::string text;
        // Judged by the model the plug-in checked, where there is one: a way in from model A to
        // model A is no failure, whereas without a known target an unchanged model is told as a
        // switch that did not happen. The last branch is left with a target reached from another
        // model, or a change with no target known.
        if (target_ && model == *target_ && model == sequenceFromModel_) {
            text = finished + ": the player stays " + modelName(model) + ", which it already was";
        } else if (target_ && model != *target_) {
            text = finished + ", but the player is still " + modelName(model) + ": the model did not switch to " +
                   modelName(*target_) + targetRefused_;
        } else if (!target_ && model == sequenceFromModel_) {
            text = finished + ", but the player is still " + modelName(model) + ": the model did not switch";
        } else {
            text = (wayIn ? "transformed into " : "turned back into ") + modelName(model);
        }
        story_.add(now.frame, "plug-in", text);
        sequence_.reset();
        sequenceEnds_.reset();
        // Gives the plug-in one more frame to act on the keys. After a sequence that ends in frame
        // 300, the combination is told as lost at the end of frame 301, unless a new sequence
        // begins before that and beginSequence drops it.
        if (lostCombination_) lostCombination_->decideAfter = now.frame + 1;
    }

    void frameEnd(const FrameSample& now) override {
        playerPeds_.insert(now.player);
        if (!started_) {
            started_ = true;
            editNotes_.clear();
            previous_ = now;
            timeline_.counter.push_back(TimePoint{0, "", now.bulletCount});
            story_.settle(now.frame);
            return;
        }
        const double time = at(now.frame);
        if (sequenceEnds_) endSequence(now);
        stateChanges(previous_, now);
        misses(now, time);
        if (now.playerModel != previous_.playerModel) {
            timeline_.models.push_back(TimeSpan{modelSince_, time, modelName(previous_.playerModel)});
            modelSince_ = time;
        }
        settings(now, time);
        heldWindows(now.frame);
        if (now.scriptEnded && !previous_.scriptEnded) scriptEnded(now.frame, time);
        if (lostCombination_ && lostCombination_->decideAfter != 0 && now.frame >= lostCombination_->decideAfter) {
            story_.add(now.frame, "plug-in",
                       lostCombinationText("is lost: the keys are tested again only after it, and a release counts "
                                           "for 100 ms"));
            lostCombination_.reset();
        }
        thisFrame_ = {};
        calls_.frameEnd();
        previous_ = now;
        story_.settle(now.frame);
    }

    void stateChanges(const FrameSample& before, const FrameSample& now) {
        const double time = at(now.frame);
        if (now.transformed != before.transformed) {
            if (now.transformed) {
                transformedSince_ = time;
                // The flag is set as the way in starts.
                if (!sequence_) beginSequence(now.frame, true, before.playerModel);
            } else {
                TimelineMarks::closeSpan(timeline_.transformed, transformedSince_, time, "transformed");
            }
        }
        // Absorption comes before spitting within a frame, and each spat bullet lowers the counter by one.
        const auto spatCount = static_cast<std::int32_t>(thisFrame_.spat.size());
        const std::int32_t gain = now.bulletCount - before.bulletCount + spatCount;
        if (now.bulletCount != before.bulletCount) {
            marks_.counter(time, now.bulletCount);
        }
        if (gain > 0) {
            marks_.mark(timeline_.absorbed, TimePoint{time, "", gain}, true);
            absorbed(now, gain, now.bulletCount + spatCount);
        } else if (thisFrame_.rolls > 0) {
            lostRolls(now, before.bulletCount >= bulletCap);
        }
        std::int32_t count = now.bulletCount + spatCount;
        for (const std::string& target : thisFrame_.spat) {
            --count;
            marks_.mark(timeline_.spat, TimePoint{time, target, count}, false);
            story_.add(now.frame, "plug-in", "spat a bullet at " + target + ", counter " + std::to_string(count));
        }
    }

    // The calls tell whose each cast of the aim ray is; a spit attempt that shot no bullet met nothing.
    void misses(const FrameSample& now, double time) {
        if (!now.transformed) return;
        if (thisFrame_.fireAmmoCasts > 0 && !thisFrame_.fireExplosion) {
            marks_.mark(timeline_.missedShots, TimePoint{time, "", 1}, true);
            story_.add(now.frame, "plug-in", "the player shoots, but the aim ray meets nothing: no explosion");
        }
        if (thisFrame_.spitCasts > thisFrame_.spat.size()) {
            marks_.mark(timeline_.missedSpits, TimePoint{time, "", 1}, true);
            story_.add(now.frame, "plug-in",
                       "tries to spit a bullet, but the aim ray meets nothing: the counter stays " +
                           std::to_string(now.bulletCount));
        }
    }

    void settings(const FrameSample& now, double time) {
        if (now.settingsWrites > previous_.settingsWrites) {
            std::string written;
            for (std::size_t i = previous_.settingsWrites; i < now.settingsWrites && i < writes_.size(); ++i) {
                written += (written.empty() ? "" : ", ") + writes_[i];
            }
            story_.add(now.frame, "plug-in", "writes its defaults to the settings file: " + written);
        }
        if (now.settingsEdits > previous_.settingsEdits) {
            std::string told;
            for (const std::string& edit : editNotes_) told += (told.empty() ? "" : "; ") + edit;
            timeline_.settingsEdits.push_back(TimePoint{time, told.empty() ? "the settings file changes" : told, 0});
        }
        editNotes_.clear();
    }

    // A key pressed without auto-repeat sends one down message; the plug-in counts a key as held
    // only for a while after the last one.
    void heldWindows(std::uint64_t frame) {
        for (auto it = noRepeatSince_.begin(); it != noRepeatSince_.end();) {
            if ((at(frame) - at(it->second)) * 1000.0 < heldWindowMs) {
                ++it;
                continue;
            }
            story_.add(frame, "player",
                       keyNameOfCode(it->first) + ", pressed with no-repeat at " + secondsText(at(it->second)) +
                           ", no longer counts as held: a key counts as held for " + std::to_string(heldWindowMs) +
                           " ms after its last down message");
            it = noRepeatSince_.erase(it);
        }
    }

    // The plug-in's script returns only when its start-up fails; its calls tell why.
    void scriptEnded(std::uint64_t frame, double time) {
        const std::string text = "script ended at start-up: " + calls_.startupStop();
        timeline_.scriptEnds.push_back(TimePoint{time, text, 0});
        story_.add(frame, "plug-in", text);
    }

    // Absorption goes on frame after frame while impacts stay near the player: one entry per stretch.
    void absorbed(const FrameSample& now, std::int32_t gain, std::int32_t counter) {
        TimelineEntry& entry = stretchLine(absorbing_, now.frame, true,
                                           Absorbing{{0, now.frame, now.frame}, 0, counter});
        absorbing_->gain += gain;
        const std::string bullets = bulletWords(absorbing_->gain);
        // The line stands at the stretch's first frame, so the counter it names first is the one of
        // that frame; lines told meanwhile (spitting) move it on before the stretch ends.
        if (absorbing_->lastFrame == absorbing_->firstFrame) {
            entry.text = "absorbed " + bullets + ", counter " + std::to_string(counter);
        } else {
            entry.text = "absorbed " + bullets + " in " + secondsText(lasting(*absorbing_)) + ", counter " +
                         std::to_string(absorbing_->firstCounter) + " at its start and " + std::to_string(counter) +
                         " at " + secondsText(at(absorbing_->lastFrame));
        }
    }

    // Bullets next to the player that the plug-in rolled for and did not absorb: one line per
    // stretch. Every roll within one calendar second comes out the same, so a lost one means a
    // whole second lost, frame after frame.
    void lostRolls(const FrameSample& now, bool full) {
        TimelineEntry& entry = stretchLine(losing_, now.frame, !losing_ || losing_->full == full,
                                           Losing{{0, now.frame, now.frame}, 0, full});
        losing_->rolls += thisFrame_.rolls;
        entry.text = lostRollsText(false);
    }

    // When the run stopped in the stretch's last frame (the plug-in faulted), its rolls' outcome is
    // not in the record: only that none was absorbed by then.
    std::string lostRollsText(bool stopped) const {
        const std::string over = losing_->lastFrame == losing_->firstFrame ? ""
                                                                           : " in " + secondsText(lasting(*losing_));
        return "rolled for " + bulletWords(static_cast<std::int64_t>(losing_->rolls)) + " next to the player" + over +
               (losing_->full ? " but absorbed none: the counter is at its cap of " + std::to_string(bulletCap)
                : stopped     ? " and had absorbed none when the run stopped"
                              : " and lost: none absorbed (all rolls within one calendar second come out alike)");
    }

    Timeline finish(const RunResult& run) override {
        const std::uint64_t last = run.frames;
        const double end = timeline_.length;
        if (sequence_) {
            sequence_->end = end;
            timeline_.sequences.push_back(*sequence_);
            if (dictionaryWait_) {
                story_.add(last, "plug-in",
                           "is still waiting for the animation dictionary, since " + secondsText(at(*dictionaryWait_)) +
                               ": the sequence is stalled");
            }
        }
        if (assetWait_) {
            story_.add(last, "plug-in",
                       "is still waiting for the effect asset, since " + secondsText(at(*assetWait_)) +
                           (sequence_ ? ": the sequence is stalled" : ": the upkeep is stalled"));
        }
        if (lostCombination_) story_.add(last, "plug-in", lostCombinationText("was never acted on"));
        if (!run.errors.empty() && losing_ && losing_->lastFrame == last) {
            if (TimelineEntry* entry = story_.openLine(losing_->serial)) entry->text = lostRollsText(true);
        }
        TimelineMarks::closeSpan(timeline_.transformed, transformedSince_, end, "transformed");
        TimelineMarks::closeSpan(timeline_.bodyFlames, bodyLit_, end);
        TimelineMarks::closeSpan(timeline_.muzzleFlames, muzzleLit_, end);
        TimelineMarks::closeSpan(timeline_.hooves, hoovesSince_, end);
        TimelineMarks::closeSpan(timeline_.invincible, invincibleSince_, end);
        if (started_) timeline_.models.push_back(TimeSpan{modelSince_, end, modelName(previous_.playerModel)});
        story_.finish(last);

        for (const ExpectationResult& e : run.expectations) {
            ExpectationMark mark{at(e.frame), e.line, e.description, e.failure.empty(), {}, {}};
            if (e.lastFrame != 0) mark.end = at(e.lastFrame);
            if (e.brokenAt != 0) mark.brokenAt = at(e.brokenAt);
            timeline_.expectations.push_back(std::move(mark));
        }
        timeline_.passed = run.passed();
        std::string& verdict = timeline_.verdict;
        verdict = !run.passed() ? "FAILED" : run.expectations.empty() ? "NOTHING CHECKED" : "PASSED";
        verdict += ", " + std::to_string(run.expectationsMet()) + " of " + std::to_string(run.expectations.size()) +
                   " expectations met";
        if (!run.violations.empty()) verdict += ", " + std::to_string(run.violations.size()) + " violations";
        if (!run.errors.empty()) verdict += ", " + std::to_string(run.errors.size()) + " scenario errors";
        return std::move(timeline_);
    }

    // Consecutive frames told as one line of the story.
    struct Stretch {
        std::uint64_t serial;  // its line in the story
        std::uint64_t firstFrame;
        std::uint64_t lastFrame;
    };
    struct Absorbing : Stretch {
        std::int32_t gain;
        std::int32_t firstCounter;  // after the stretch's first frame
    };
    struct Losing : Stretch {
        std::size_t rolls;
        bool full;  // the counter at its cap, rather than the rolls lost
    };

    // The line of the stretch that this frame continues (the next frame, of the same kind, its line
    // still open), or else of a new stretch begun as `fresh`.
    template <class Kind>
    TimelineEntry& stretchLine(std::optional<Kind>& stretch, std::uint64_t frame, bool sameKind, const Kind& fresh) {
        // A stretch keeps its line's serial and looks the line up again in each frame, because the
        // story may have closed it in the meantime; null then leads to a new line.
        TimelineEntry* open = stretch ? story_.openLine(stretch->serial) : nullptr;
        // A single frame's gap ends a stretch: absorption in frames 10, 11 and 13 gives two lines,
        // one for 10 and 11 and one for 13.
        if (open != nullptr && sameKind && stretch->lastFrame + 1 == frame) {
            stretch->lastFrame = frame;
        } else {
            stretch = fresh;
            stretch->serial = story_.open(TimelineEntry{frame, frame, "plug-in", "", 1, 0});
            open = story_.openLine(stretch->serial);
        }
        open->lastFrame = frame;
        return *open;
    }
    // A stretch's length in seconds, its last frame included.
    double lasting(const Stretch& stretch) const {
        // The difference of the two times leaves out the last frame, so its length is added. With
        // 20 ms frames, a stretch over frames 100 and 101 lasts 0.04 s, not 0.02 s.
        return at(stretch.lastFrame) - at(stretch.firstFrame) + timeline_.frameMs / 1000.0;
    }
    static std::string bulletWords(std::int64_t count) {
        return count == 1 ? "1 bullet" : std::to_string(count) + " bullets";
    }
    struct LostCombination {
        std::uint64_t frame;
        std::string keys;
        std::uint64_t decideAfter;  // 0 while the sequence still plays
    };

    WorldNames names_;
    PluginCalls calls_;
    Timeline timeline_;
    TimelineMarks marks_{timeline_};
    TimelineStory story_{timeline_};
    bool started_ = false;
    FrameSample previous_;
    std::set<int> playerPeds_;
    std::vector<unsigned long> heldInOrder_;                // the keys down, in the order they went down
    std::map<unsigned long, std::uint64_t> noRepeatSince_;  // keys held without auto-repeat: the press's frame
    std::map<int, bool> hooves_;
    std::map<int, bool> flames_;  // live flames by handle: true on the body, false on the muzzle
    std::optional<TimeSpan> sequence_;
    std::optional<std::uint64_t> sequenceEnds_;  // the frame of the fade-in that ends the sequence
    std::uint32_t sequenceFromModel_ = 0;
    std::optional<std::uint32_t> target_;
    std::string targetRefused_;
    std::optional<LostCombination> lostCombination_;
    std::optional<std::uint64_t> dictionaryWait_;
    std::optional<std::uint64_t> assetWait_;
    std::optional<double> transformedSince_;
    std::optional<double> bodyLit_;
    std::optional<double> muzzleLit_;
    std::optional<double> hoovesSince_;
    std::optional<double> invincibleSince_;
    double modelSince_ = 0;
    std::optional<Absorbing> absorbing_;
    std::optional<Losing> losing_;
    // What the frame's records told so far, that its end tells of.
    struct ThisFrame {
        std::size_t rolls = 0;  // impacts within a unit of the player: a roll each
        std::vector<std::string> spat;
        bool fireExplosion = false;
        std::size_t fireAmmoCasts = 0;
        std::size_t spitCasts = 0;
    } thisFrame_;
    std::vector<std::string> editNotes_;  // this frame's statements that changed the settings file
    std::vector<std::string> writes_;     // the plug-in's profile writes so far, as "section/key=value"
};

}  // namespace

std::unique_ptr<TimelineBuilder> timelineBuilder(std::uint32_t frameMs, std::uint64_t frames) {
    return std::make_unique<Builder>(frameMs, frames);
}

void printTimeline(const Timeline& timeline, std::ostream& out) {
    char line[64];
    for (const TimelineEntry& entry : timeline.entries) {
        // A fold's line names no one.
        std::snprintf(line, sizeof line, "%9.2f s  %-9s ", timeline.secondsAt(entry.frame), entry.who.c_str());
        out << line;
        if (entry.cycleLength != 0) {
            out << "(the " << (entry.cycleLength == 1 ? "line" : std::to_string(entry.cycleLength) + " lines")
                << " above " << (entry.cycleLength == 1 ? "happens" : "happen") << " again " << entry.repeats
                << (entry.repeats == 1 ? " more time" : " more times") << ", until "
                << secondsText(timeline.secondsAt(entry.lastFrame)) << ")\n";
            continue;
        }
        out << entry.text;
        if (entry.repeats > 1) {
            out << " (in " << entry.repeats << " frames, until " << secondsText(timeline.secondsAt(entry.lastFrame))
                << ")";
        }
        out << '\n';
    }
    if (timeline.entriesLeftOut != 0) {
        out << "           ... and " << timeline.entriesLeftOut << " more lines, left out: the story keeps its first "
            << Timeline::entryLimit << " (the picture and the expectations cover the whole run)\n";
    }
}

}  // namespace sim
