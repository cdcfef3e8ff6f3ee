// The `expect` statements: what each kind of expectation reads from the line, and what it reads
// from the world and the plug-in's state at the end of its frame, with the words for what it found
// instead. The words that may follow `expect` are the table at the end.
#include <algorithm>
#include <cmath>
#include <vector>

#include "input/settings.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/callExpectations.h"
#include "sim/scenario/scenarioRunState.h"
#include "sim/scenario/scenarioStatement.h"
#include "state/scriptState.h"
#include "transform/upkeep.h"

namespace sim {

// How many transformation sequences have begun so far: a watch applied before the plug-in loads
// looks at the start of every frame, the check once more at the end of its own.
struct ToggleCount {
    // Starts false, so a sequence that is already running at the first look counts as one begun.
    bool wasRunning = false;
    std::int64_t begun = 0;
    void observe(const ScenarioRun& run) {
        const bool running = run.inSequence();
        // Only the step from not running to running adds one, so looking again at an unchanged
        // state is harmless: looks that find no, yes, yes, no, yes leave begun at 2. A sequence
        // that both begins and ends between two looks goes uncounted.
        begun += running && !wasRunning ? 1 : 0;
        wasRunning = running;
    }
};

namespace {

// Straight-line distance over the three axes: from (0, 0, 0) to (3, 4, 0) it gives 5.
float distanceBetween(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// `within DISTANCE` after a point, or the distance given by default.
float readWithin(Cursor& in, float byDefault, const std::string& what = "a distance in world units",
                 double farthest = worldLimit) {
    // The limits 0 and farthest go only to the number that is read; byDefault comes back as it is
    // when there is no `within`. A caller that measures in something other than world units has to
    // pass its own farthest.
    return in.accept("within") ? static_cast<float>(in.number(what, 0, farthest)) : byDefault;
}

// what: "transformed", "invincible", "running" or "ended" (the script).
Check expectFlag(Line&, const std::string& what, bool negated) {
    // The script's two states are told as "script running" and "script ended", the other two by
    // the bare word. The word itself stays unprefixed, because the check compares it again when it
    // runs.
    const std::string subject = what == "running" || what == "ended" ? "script " + what : what;
    return {(negated ? "not " : "") + subject, [what, subject, negated](ScenarioRun&) -> std::string {
                // The state is read when the check runs, not when the line is read. A word outside
                // the four would leave value false, so a new flag needs its own test here as well
                // as a row in the table.
                bool value = false;
                if (what == "transformed") value = scriptState.transformed;
                if (what == "invincible") value = world().playerInvincible;
                if (what == "running") value = scriptRunning();
                if (what == "ended") value = scriptEnded();
                // Met when value and negated differ. For `not invincible` with an invincible
                // player both are true, so the check fails with "it was invincible".
                if (value != negated) return "";
                return std::string(negated ? "it was " : "it was not ") + subject;
            }};
}

Check expectScript(Line& line, const std::string&, bool negated) {
    // Reads the second word and hands it on as the flag's name, so `script running` shares its
    // check and its wording with the other flags.
    return expectFlag(line, line.in.choice("expect script", {"running", "ended"}), negated);
}

Check expectScriptWord(Line& line, const std::string& what, bool) {
    // Catches a bare `expect running` or `expect ended` and tells the modder the full form. There
    // is no Check to return here, so this relies on error() not returning.
    line.in.error("write 'expect script " + what + "'");
}

// A transformation sequence is running, as the plug-in's calls tell it (ScenarioRun::inSequence):
// begun and not yet ended with its fade-in.
Check expectSequence(Line& line, const std::string&, bool negated) {
    line.in.require("running");
    return {std::string(negated ? "not " : "") + "sequence running", [negated](ScenarioRun& run) -> std::string {
                // Asks about this moment only: a sequence that came and went in earlier frames
                // does not meet it. Counting those is the work of `toggles`.
                const bool running = run.inSequence();
                if (running != negated) return "";
                return running ? "a transformation sequence was running" : "no transformation sequence was running";
            }};
}

// Looks at the start of every frame, before the plug-in's turn: the state the last frame left.
struct ToggleWatch {
    // Shared with the checks that read the count, so it lives as long as any of them or a queued
    // look. The run is held by a plain pointer and must outlive the queued looks.
    std::shared_ptr<ToggleCount> count;
    const ScenarioRun* run;
    void operator()() const {
        count->observe(*run);
        // Queues a copy of itself for the next frame, which keeps the chain of looks going.
        // Without this line only the first frame would be looked at.
        atFrame(hostFrame() + 1, *this);
    }
};

Check expectToggles(Line& line, const std::string&, bool) {
    const Comparison comparison = readComparison(line.in, "the expected number of sequences begun");
    // The first `toggles` line of a reading makes the count and its watch; later ones find it and
    // share it. With a watch and a count for each line the checks would still work, but would look
    // at the same state several times a frame.
    if (!line.reading.toggles) {
        line.reading.toggles = std::make_shared<ToggleCount>();
        // The count outlives the reading, so it is set back to zero here, when the set-up is
        // played, before the first look is queued for frame 1.
        line.addAtSetUp({"", [count = line.reading.toggles](ScenarioRun& run) {
                             *count = ToggleCount{};
                             atFrame(1, ToggleWatch{count, &run});
                         }});
    }
    return {"toggles " + comparison.text(),
            [count = line.reading.toggles, comparison](ScenarioRun& run) -> std::string {
                // The watch looked before the plug-in's turn, so a sequence begun in this very
                // frame is not counted yet. If it begins in frame 40, this look adds it, and the
                // watch's look in frame 41 adds nothing because wasRunning is already true.
                count->observe(run);
                return comparison.holds(count->begun) ? "" : "found " + std::to_string(count->begun);
            }};
}

// The player's flames: lit when the plug-in's effect handle is live.
Check expectFlame(Line&, const std::string& what, bool negated) {
    const bool body = what == "body-flame";
    const std::string subject = body ? "the body's flame" : "the muzzle's flame";
    return {(negated ? "not " : "") + what, [body, subject, negated](ScenarioRun&) -> std::string {
                // The handle is fetched anew at each check, so a flame that was put out and lit
                // again under another handle is still judged by the current one.
                const int handle = body ? scriptState.bodyFlame : scriptState.muzzleFlame;
                const auto found = world().effects.find(handle);
                // Zero stands for no effect. A handle that the world does not know, or whose
                // effect is no longer live, counts as not lit; the test against end() has to come
                // before found is followed.
                const bool lit = handle != 0 && found != world().effects.end() && found->second.live;
                if (lit != negated) return "";
                return subject + (lit ? " was lit" : " was not lit");
            }};
}

// Flag 207 (burning hooves) on a horse: "mount" (from `mount position`), "last" or "current" (from
// `mount last|current position`).
Check expectHooves(Line& line, const std::string&, bool negated) {
    std::string which = "mount";
    // With nothing more on the line the horse stays "mount"; otherwise the next word has to be one
    // of the two.
    if (!line.in.atEnd()) which = line.in.choice("expect hooves", {"last", "current"});
    const std::string horse = which == "mount" ? "the mount" : "the " + which + " mount";
    return {std::string(negated ? "not " : "") + "hooves" + (which == "mount" ? "" : " " + which),
            [which, horse, negated](ScenarioRun& run) -> std::string {
                const int handle = which == "mount" ? run.mount : separateMount(run, which);
                const Entity* entity = findEntity(world(), handle);
                // A missing horse fails the check in both forms. `not hooves` is therefore not met
                // by a horse that is absent, only by one that is there without the flag.
                if (entity == nullptr) {
                    return which == "mount" ? std::string("there is no horse from 'mount position'")
                                            : "the " + which + " mount is not there: it was never given with 'mount " +
                                                  which + " position', or is gone";
                }
                const auto flag = entity->configFlags.find(burningHoovesFlag);
                // A flag that was never set on the horse has no entry and counts as off, the same
                // as an entry that holds false.
                const bool burning = flag != entity->configFlags.end() && flag->second;
                if (burning != negated) return "";
                return horse + (burning ? " has" : " does not have") + " the burning-hooves flag (" +
                       std::to_string(burningHoovesFlag) + ")";
            }};
}

// A light drawn this frame, anywhere or within radius of a point.
Check expectLight(Line& line, const std::string&, bool negated) {
    // Stays empty without `near`, and then every light drawn counts and the radius plays no part.
    std::optional<Vec3> near;
    float radius = 1.0f;
    if (line.in.accept("near")) {
        near = line.in.vector("the point");
        radius = readWithin(line.in, radius);
    }
    std::string description = std::string(negated ? "no " : "") + "light";
    if (near) description += " near " + formatVec(*near) + " within " + formatNumber(radius);
    return {description, [near, radius, negated](ScenarioRun&) -> std::string {
                std::size_t count = 0;
                std::string seen;
                for (const Light& drawn : world().lights) {
                    // The edge belongs to the circle: a light exactly radius away counts. Lights
                    // outside are still added to seen, so that a failure can tell where they were.
                    if (!near || distanceBetween(drawn.position, *near) <= radius) ++count;
                    seen += (seen.empty() ? "" : ", ") + formatVec(drawn.position);
                }
                if ((count > 0) != negated) return "";
                // Only the form without `no` can get here with no lights: count is then 0, which
                // has already met `no light` on the line before.
                if (world().lights.empty()) return "no light was drawn this frame";
                return "the lights drawn this frame were at " + seen;
            }};
}

// A text drawn this frame (that text, or without one any text), anywhere or within a tolerance of a
// screen point (fractions, 0.5 the centre).
Check expectText(Line& line, const std::string&, bool negated) {
    Cursor& in = line.in;
    std::optional<std::string> wanted;
    // The word `at` straight after `text` begins the place, so wanted stays empty and any text at
    // that place will do.
    if (!in.atEnd() && lower(in.peek()) != "at") wanted = in.text("the text, one word or in double quotes");
    std::optional<std::pair<float, float>> at;
    float tolerance = 0.005f;
    if (in.accept("at")) {
        at = in.screenPoint("the text's place on screen (fractions, 0.5 the centre)");
        // Screen places are fractions, so the largest tolerance is 1, the whole screen, instead of
        // the world's limit.
        tolerance = readWithin(in, tolerance, "a distance in fractions of the screen", 1);
    }
    std::string description = std::string(negated ? "no " : "") + "text";
    if (wanted) description += " \"" + *wanted + "\"";
    if (at) description += " at (" + formatNumber(at->first) + ", " + formatNumber(at->second) + ")";
    return {description, [wanted, at, tolerance, negated](ScenarioRun&) -> std::string {
                bool found = false;
                std::string seen;
                for (const DrawnText& drawn : world().texts) {
                    // Each axis is held to the tolerance by itself, which makes a square and not a
                    // circle. At (0.5, 0.5) with 0.005, a text at (0.504, 0.496) is accepted
                    // although it lies about 0.0057 away.
                    const bool placed = !at || (std::fabs(drawn.x - at->first) <= tolerance &&
                                                std::fabs(drawn.y - at->second) <= tolerance);
                    // One and the same text has to match in wording and place. The wording must be
                    // equal in full, upper and lower case included; a part of it is not enough.
                    found = found || ((!wanted || drawn.text == *wanted) && placed);
                    seen += (seen.empty() ? "" : ", ") + ("\"" + drawn.text + "\" at (" + formatNumber(drawn.x) + ", " +
                                                          formatNumber(drawn.y) + ")");
                }
                if (found != negated) return "";
                if (world().texts.empty()) return "no text was drawn this frame";
                return "the texts drawn this frame were " + seen;
            }};
}

// A key of the settings file as GetPrivateProfileInt would read it; none: the key is missing.
Check settingCheck(const std::string& section, const std::string& key, std::optional<std::uint32_t> value) {
    // Also used for each row by settingDefaults, which puts this description before what was
    // found.
    return {"setting [" + section + "] " + key + " = " + (value ? std::to_string(*value) : std::string("missing")),
            [section, key, value](ScenarioRun&) -> std::string {
                const std::optional<std::string> text = fileText(settingsFile);  // none for a directory
                std::optional<std::uint32_t> found;
                // A missing key gives back the fallback: two different fallbacks tell it from a value.
                if (text && iniReadInt(*text, section, key, 0) == iniReadInt(*text, section, key, 1)) {
                    // When the key holds 7, both reads give 7 and found becomes 7. When it is
                    // missing, they give 0 and 1, which differ, and found stays empty.
                    found = iniReadInt(*text, section, key, 0);
                }
                // Two empty values are equal, so `missing` is also met when there is no settings
                // file at all. The next line therefore speaks only when a number was expected.
                if (found == value) return "";
                if (!text) return "there is no settings file to read";
                return found ? "the game reads " + std::to_string(*found) : "the key is missing";
            }};
}

// Every setting of the plug-in's table reads as its default.
Check settingDefaults(bool negated) {
    return {negated ? "not settings defaults" : "settings defaults", [negated](ScenarioRun& run) -> std::string {
                for (const SettingRow& row : settingTable) {
                    // The default is compared as an unsigned 32-bit number, so a default of -1
                    // would be looked for as 4294967295.
                    const Check one = settingCheck(row.section, row.key, static_cast<std::uint32_t>(row.defaultValue));
                    const std::string found = one.check(run);
                    // The first row that differs decides: it meets `not settings defaults`, or is
                    // the one row reported for the plain form. A missing key differs too, even if
                    // the plug-in would fall back on that same default.
                    if (!found.empty()) return negated ? "" : one.description + ": " + found;
                }
                return negated ? "every setting reads as its default" : "";
            }};
}

// A key of the settings file as GetPrivateProfileInt would read it, or missing.
Check expectSetting(Line& line, const std::string&, bool) {
    Cursor& in = line.in;
    const SettingText setting = readSettingText(in, "expect setting");
    noteUnknownSetting(line, setting);
    std::optional<std::uint32_t> value;
    if (lower(setting.value) != "missing") {
        // The value was already taken off the line as text, so it gets a cursor of its own, given
        // the same file and line for its messages.
        Cursor number(in.file(), in.line(), setting.value);
        const std::string expected = "the value the game reads, or 'missing'";
        // A value may be written signed or unsigned and ends as the same 32 bits: -1 and
        // 4294967295 are the same expectation. The sign is looked at first because the two forms
        // are read by different calls.
        value = static_cast<std::uint32_t>(number.peek().starts_with('-')
                                               ? number.signedWhole(expected, INT32_MIN, UINT32_MAX)
                                               : static_cast<std::int64_t>(number.whole(expected, 0, UINT32_MAX)));
        number.end();
    }
    return settingCheck(setting.section, setting.key, value);
}

Check expectModel(Line& line, const std::string&, bool negated) {
    const std::string name = readModel(line.in, line.reading);
    return {(negated ? "not model " : "model ") + name, [name, negated](ScenarioRun&) -> std::string {
                const Entity* player = findEntity(world(), world().player);
                // Without a player entity the model counts as 0, which meets `not model NAME` for
                // any name whose hash is not 0.
                const std::uint32_t model = player != nullptr ? player->model : 0;
                // Models are compared by hash, so the name on the line matters only through
                // gameHash. The world's list of models is used just to word the failure, with the
                // bare number for a model it does not list.
                if ((model == gameHash(name)) != negated) return "";
                const auto known = world().models.find(model);
                return "the player is " +
                       (known != world().models.end() ? known->second.name : "model " + std::to_string(model));
            }};
}

// kind: "file", "none", "directory" or "defaults" (every setting of the table reads as its default).
Check expectSettings(Line& line, const std::string&, bool negated) {
    const std::string kind = line.in.choice("expect settings", {"file", "none", "directory", "defaults"});
    // `defaults` asks what the file says and not what lies at its place, so it leaves for the
    // check over the table before the other three are handled.
    if (kind == "defaults") return settingDefaults(negated);
    return {(negated ? "not settings " : "settings ") + kind, [kind, negated](ScenarioRun&) -> std::string {
                // A directory is tested for first, so the three answers exclude each other. The
                // second test asks whether there is a text to read, not whether the text has
                // anything in it.
                const std::string found = isDirectory(settingsFile) ? "directory"
                                          : fileText(settingsFile)  ? "file"
                                                                    : "none";
                if ((found == kind) != negated) return "";
                return "the settings file's place holds " + (found == "none" ? "nothing" : "a " + found);
            }};
}

// what: "counter", "explosions" or "bullets".
Check expectCount(Line& line, const std::string& what, bool) {
    const Comparison comparison = readComparison(line.in, "the expected " + what);
    return {what + " " + comparison.text(), [what, comparison](ScenarioRun& run) -> std::string {
                // The counter is the starting value, and the other two words replace it. A further
                // word sent to this reader without its own line here would silently be checked
                // against the counter.
                std::int64_t found = scriptState.bulletCount;
                if (what == "explosions") found = static_cast<std::int64_t>(run.explosions.total);
                if (what == "bullets") found = static_cast<std::int64_t>(run.bullets.total);
                return comparison.holds(found) ? "" : "found " + std::to_string(found);
            }};
}

Check expectCalls(Line& line, const std::string&, bool) {
    const Native native = readNative(line.in, line.in.word("a native's name, e.g. addExplosion or ADD_EXPLOSION"));
    const Comparison comparison = readComparison(line.in, "the expected number of calls");
    // The description uses the wrapper's name from the table, whichever way the native was written
    // on the line.
    return {"calls " + std::string(nativeRow(native).wrapper) + " " + comparison.text(),
            [native, comparison](ScenarioRun& run) -> std::string {
                // The native's number is the index into the run's call counts. The count is made
                // signed because Comparison works on signed numbers.
                const auto found = static_cast<std::int64_t>(run.calls[static_cast<std::size_t>(native)]);
                return comparison.holds(found) ? "" : "found " + std::to_string(found) + " calls";
            }};
}

// An explosion (or a bullet's landing point) within radius of the point, or none when negated.
Check expectNear(Line& line, const std::string& what, bool negated) {
    line.in.require("near");
    const Vec3 point = line.in.vector("the point");
    const float radius = readWithin(line.in, 1.0f);
    const bool explosion = what == "explosion";
    return {std::string(negated ? "no " : "") + what + " near " + formatVec(point) + " within " + formatNumber(radius),
            [explosion, kind = what, point, radius, negated](ScenarioRun& run) -> std::string {
                // Begins at infinity so that the first point at a finite distance replaces it; if
                // it is still infinite after the loop, there was nothing to measure.
                float nearest = INFINITY;
                Vec3 nearestPoint{};
                std::uint64_t count = 0;
                for (const auto& [where, times] : (explosion ? run.explosions : run.bullets).list()) {
                    const float distance = distanceBetween(where, point);
                    if (distance < nearest) {
                        nearest = distance;
                        nearestPoint = where;
                    }
                    // A place in the list carries how often it was hit, so the sum counts hits and
                    // not places: one point hit three times within the radius adds 3.
                    count += distance <= radius ? times : 0;
                }
                // For `no`, any hit within the radius is a failure, and the nearest point named is
                // then certainly one of those within it.
                if (negated) {
                    return count == 0 ? ""
                                      : std::to_string(count) + " " + kind + "(s) within it, the nearest at " +
                                            formatVec(nearestPoint);
                }
                if (count > 0) return "";
                if (!std::isfinite(nearest)) return "there was no " + kind + " at all";
                return "the nearest " + kind + " was at " + formatVec(nearestPoint) + ", " + formatNumber(nearest) +
                       " away";
            }};
}

// The words that may follow `expect` (after an optional `not` or `no`).
struct Subject {
    const char* word;
    const char* shown;  // how the list of accepted words in a message writes it; null: not listed
    // Whether `not` or `no` may come before it; a count takes a comparison such as != instead.
    bool negatable;
    // Gets the matched word as well, which lets one reader serve several rows, as expectCount does
    // for three. The flag tells that `not` or `no` stood before the word.
    Check (*read)(Line& line, const std::string& word, bool negated);
};

// Words are compared with the line's word after it was put in lower case, so an entry with a
// capital letter here would never be found. Rows without a shown form are still matched, but stay
// out of the lists and hints.
constexpr Subject subjects[] = {
    {"transformed", "[not] transformed", true, expectFlag},
    {"invincible", "[not] invincible", true, expectFlag},
    {"sequence", "[not] sequence running", true, expectSequence},
    {"toggles", "toggles N", false, expectToggles},
    {"body-flame", "[not] body-flame", true, expectFlame},
    {"muzzle-flame", "[not] muzzle-flame", true, expectFlame},
    {"hooves", "[not] hooves [last|current]", true, expectHooves},
    {"light", "[no] light [near (x, y, z)]", true, expectLight},
    {"text", "[no] text TEXT [at (x, y)]", true, expectText},
    {"setting", "setting [Section] Key = N|missing", false, expectSetting},
    {"model", "[not] model NAME", true, expectModel},
    {"settings", "[not] settings file|none|directory|defaults", true, expectSettings},
    {"counter", "counter N", false, expectCount},
    {"explosions", "explosions N", false, expectCount},
    {"bullets", "bullets N", false, expectCount},
    {"calls", "calls NATIVE N", false, expectCalls},
    {"call", "[no] call NATIVE(ARGS)", true, readCallExpectation},
    {"explosion", "[no] explosion near (x, y, z)", true, expectNear},
    {"bullet", "[no] bullet near (x, y, z)", true, expectNear},
    {"script", "[not] script running|ended", true, expectScript},
    {"running", nullptr, true, expectScriptWord},
    {"ended", nullptr, true, expectScriptWord},
};

void readExpect(Line& line) {
    Cursor& in = line.in;
    // The word itself is kept, not just the fact, so that a refusal can quote what was written.
    // Either word works before any subject that can be negated.
    const std::string negation = in.accept("not") ? "not" : in.accept("no") ? "no" : "";
    const std::string what = lower(in.word("what to expect"));
    const Subject* subject = std::find_if(std::begin(subjects), std::end(subjects),
                                          [&what](const Subject& one) { return what == one.word; });
    if (subject == std::end(subjects)) {
        const std::vector<std::string_view> words = expectationWords();
        // Catches a comparison written without a space: in "counter>=10" the first sign is at 7,
        // and the seven letters before it are a known word. A word that starts with a sign is left
        // to the general message.
        const std::size_t joined = what.find_first_of("=!<>");
        if (joined != std::string::npos && joined > 0 &&
            std::find(words.begin(), words.end(), what.substr(0, joined)) != words.end()) {
            refuseJoinedComparison(in, what);
        }
        std::string accepted;
        for (const Subject& one : subjects) {
            if (one.shown != nullptr) accepted += std::string(accepted.empty() ? "" : ", ") + one.shown;
        }
        // subject points past the table here, so the code below depends on error() not returning.
        in.error("expected one of " + accepted + " after 'expect' but found '" + what + "'" +
                 nearestWordHint(what, words));
    }
    // The readers of these rows ignore the negated flag, so without this refusal `expect not
    // counter 3` would be checked as `expect counter 3`.
    if (!negation.empty() && !subject->negatable) {
        in.error("'expect " + negation + " " + what + "' is not a check: a count takes a comparison instead, e.g. " +
                 "'expect " + what + " != 3' or 'expect " + what + " < 3'");
    }
    // A reader that places its check itself (a call over a span) hands back none.
    Check check = subject->read(line, what, !negation.empty());
    if (check.check) line.expect(std::move(check));
}

constexpr StatementRow rows[] = {
    {"expect", false, false, readExpect},
};

}  // namespace

std::span<const StatementRow> expectStatements() { return rows; }

std::vector<std::string_view> expectationWords() {
    std::vector<std::string_view> words;
    for (const Subject& subject : subjects) {
        // Leaves out `running` and `ended`, which stand in the table only to be refused, so that
        // hints do not suggest them.
        if (subject.shown != nullptr) words.emplace_back(subject.word);
    }
    return words;
}

}  // namespace sim
