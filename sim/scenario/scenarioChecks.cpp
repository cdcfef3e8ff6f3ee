// The scenario expectations' checks against the world and the plug-in's state.
#include "sim/scenario/scenarioChecks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "input/settings.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/scenarioCursor.h"
#include "sim/scenario/scenarioRunState.h"
#include "state/scriptState.h"
#include "transform/upkeep.h"

namespace sim {
namespace {

// Works on all three axes, so height counts as much as the ground plane: (0, 0, 0) and (2, 3, 6)
// are 7 apart.
float distanceBetween(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

bool Comparison::holds(std::int64_t found) const {
    if (op == "=") return found == value;
    if (op == "!=") return found != value;
    if (op == "<") return found < value;
    if (op == "<=") return found <= value;
    if (op == ">") return found > value;
    // Whatever is not one of the five operators above is taken as ">=", so a new operator needs
    // its own line before this one.
    return found >= value;
}

namespace checks {

// Only builds the check; the plug-in's state is read later, each time the returned function is
// called. The words are captured by value because the caller's strings may be gone by then.
Check flag(const std::string& what, bool negated) {
    const std::string subject = what == "running" || what == "ended" ? "script " + what : what;
    return {(negated ? "not " : "") + subject, [what, subject, negated](ScenarioRun&) -> std::string {
                bool value = false;
                if (what == "transformed") value = scriptState.transformed;
                if (what == "invincible") value = world().playerInvincible;
                if (what == "running") value = scriptRunning();
                if (what == "ended") value = scriptEnded();
                // An empty string means met. With negated false this wants value true, with
                // negated true it wants value false.
                if (value != negated) return "";
                return std::string(negated ? "it was " : "it was not ") + subject;
            }};
}

Check settingsPlace(const std::string& kind, bool negated) {
    return {(negated ? "not settings " : "settings ") + kind, [kind, negated](ScenarioRun&) -> std::string {
                // The directory comes first, then a readable file, and what remains is "none", so
                // exactly one of the three kinds is found.
                const std::string found = isDirectory(settingsFile) ? "directory"
                                          : fileText(settingsFile)  ? "file"
                                                                    : "none";
                if ((found == kind) != negated) return "";
                return "the settings file's place holds " + (found == "none" ? "nothing" : "a " + found);
            }};
}

Check playerModel(const std::string& name, bool negated) {
    return {(negated ? "not model " : "model ") + name, [name, negated](ScenarioRun&) -> std::string {
                const Entity* player = findEntity(world(), world().player);
                // A missing player is treated as model 0 instead of being followed as a null
                // pointer.
                const std::uint32_t model = player != nullptr ? player->model : 0;
                if ((model == gameHash(name)) != negated) return "";
                // The lookup is by hash and may find nothing, for a model the world does not list;
                // the message then gives the number.
                const auto known = world().models.find(model);
                return "the player is " +
                       (known != world().models.end() ? known->second.name : "model " + std::to_string(model));
            }};
}

Check count(const std::string& what, const Comparison& comparison) {
    return {what + " " + comparison.text(), [what, comparison](ScenarioRun& run) -> std::string {
                // "counter" has no test of its own: it is what stays when neither of the other
                // words replaces it. Note that "bullets" is the run's count, not the plug-in's
                // bulletCount.
                std::int64_t found = scriptState.bulletCount;
                if (what == "explosions") found = static_cast<std::int64_t>(run.explosionCount());
                if (what == "bullets") found = static_cast<std::int64_t>(run.bulletCount());
                return comparison.holds(found) ? "" : "found " + std::to_string(found);
            }};
}

Check calls(Native native, const Comparison& comparison) {
    return {"calls " + std::string(nativeRow(native).wrapper) + " " + comparison.text(),
            [native, comparison](ScenarioRun& run) -> std::string {
                // Brought to the signed type that Comparison::holds takes, so that a comparison
                // with a negative number comes out right.
                const auto found = static_cast<std::int64_t>(run.callsOf(native));
                return comparison.holds(found) ? "" : "found " + std::to_string(found) + " calls";
            }};
}

Check near(bool explosion, Vec3 point, float radius, bool negated) {
    const std::string kind = explosion ? "explosion" : "bullet";
    return {std::string(negated ? "no " : "") + kind + " near " + formatVec(point) + " within " + formatNumber(radius),
            [explosion, kind, point, radius, negated](ScenarioRun& run) -> std::string {
                float nearest = INFINITY;
                Vec3 nearestPoint{};
                std::uint64_t count = 0;
                // Each entry is a place and the number of times it was hit. The nearest place is
                // tracked along with the count, because the message needs it even when nothing was
                // within the radius.
                for (const auto& [where, times] : explosion ? run.explosionPoints() : run.bulletPoints()) {
                    const float distance = distanceBetween(where, point);
                    // Strictly nearer, so of two places equally far away the first in the list is
                    // the one reported.
                    if (distance < nearest) {
                        nearest = distance;
                        nearestPoint = where;
                    }
                    // Hits on the edge count. With radius 1, a place 1 away hit twice and another
                    // 3 away hit once give a count of 2.
                    count += distance <= radius ? times : 0;
                }
                if (negated) {
                    return count == 0 ? ""
                                      : std::to_string(count) + " " + kind + "(s) within it, the nearest at " +
                                            formatVec(nearestPoint);
                }
                if (count > 0) return "";
                // An infinite nearest is told apart first, since there would be no point to name
                // and no distance to print.
                if (!std::isfinite(nearest)) return "there was no " + kind + " at all";
                return "the nearest " + kind + " was at " + formatVec(nearestPoint) + ", " + formatNumber(nearest) +
                       " away";
            }};
}

Check flame(const std::string& which, bool negated) {
    // Only "body" is tested; any other word means the muzzle, here and again inside the check.
    const std::string subject = which == "body" ? "the body's flame" : "the muzzle's flame";
    return {(negated ? "not " : "") + which + "-flame", [which, subject, negated](ScenarioRun&) -> std::string {
                const int handle = which == "body" ? scriptState.bodyFlame : scriptState.muzzleFlame;
                const auto found = world().effects.find(handle);
                // Lit needs a handle other than 0, an effect the world still lists and that effect
                // being live. The order matters, as found may only be followed once it is known
                // not to be end().
                const bool lit = handle != 0 && found != world().effects.end() && found->second.live;
                if (lit != negated) return "";
                return subject + (lit ? " was lit" : " was not lit");
            }};
}

Check hooves(const std::string& which, bool negated) {
    const std::string horse = which == "mount" ? "the mount" : "the " + which + " mount";
    return {std::string(negated ? "not " : "") + "hooves" + (which == "mount" ? "" : " " + which),
            [which, horse, negated](ScenarioRun& run) -> std::string {
                // Resolved when the check runs, so it follows the horse that the run has under
                // that name by then.
                const int handle = which == "mount" ? run.mount : effects::separateMount(run, which);
                const Entity* entity = findEntity(world(), handle);
                // Comes before any look at the flag and ignores negated: without a horse neither
                // form of the check is met.
                if (entity == nullptr) {
                    return which == "mount" ? std::string("there is no horse from 'mount position'")
                                            : "the " + which + " mount is not there: it was never given with 'mount " +
                                                  which + " position', or is gone";
                }
                const auto flag = entity->configFlags.find(burningHoovesFlag);
                const bool burning = flag != entity->configFlags.end() && flag->second;
                if (burning != negated) return "";
                return horse + (burning ? " has" : " does not have") + " the burning-hooves flag (" +
                       std::to_string(burningHoovesFlag) + ")";
            }};
}

Check light(std::optional<Vec3> near, float radius, bool negated) {
    std::string description = std::string(negated ? "no " : "") + "light";
    if (near) description += " near " + formatVec(*near) + " within " + formatNumber(radius);
    return {description, [near, radius, negated](ScenarioRun&) -> std::string {
                std::size_t count = 0;
                std::string seen;
                for (const Light& drawn : world().lights) {
                    // Without a point each light counts. seen is filled on the next line for near
                    // and far lights alike, so that the message lists them all.
                    if (!near || distanceBetween(drawn.position, *near) <= radius) ++count;
                    seen += (seen.empty() ? "" : ", ") + formatVec(drawn.position);
                }
                // One light in range is enough for the plain form, and a single one fails the
                // negated form. Lights outside the radius do not disturb `no light near`.
                if ((count > 0) != negated) return "";
                if (world().lights.empty()) return "no light was drawn this frame";
                return "the lights drawn this frame were at " + seen;
            }};
}

Check text(const std::optional<std::string>& wanted, std::optional<std::pair<float, float>> at, float tolerance,
           bool negated) {
    std::string description = std::string(negated ? "no " : "") + "text";
    if (wanted) description += " \"" + *wanted + "\"";
    if (at) description += " at (" + formatNumber(at->first) + ", " + formatNumber(at->second) + ")";
    return {description, [wanted, at, tolerance, negated](ScenarioRun&) -> std::string {
                bool found = false;
                std::string seen;
                for (const DrawnText& drawn : world().texts) {
                    // Horizontal and vertical distance are tested apart: with tolerance 0.01 a
                    // text off by 0.009 on both axes passes, one off by 0.011 on a single axis
                    // does not.
                    const bool placed = !at || (std::fabs(drawn.x - at->first) <= tolerance &&
                                                std::fabs(drawn.y - at->second) <= tolerance);
                    // Both halves are asked of the same text, so the right words in one place and
                    // other words in the right place do not add up to a match.
                    found = found || ((!wanted || drawn.text == *wanted) && placed);
                    seen += (seen.empty() ? "" : ", ") + ("\"" + drawn.text + "\" at (" + formatNumber(drawn.x) + ", " +
                                                          formatNumber(drawn.y) + ")");
                }
                if (found != negated) return "";
                if (world().texts.empty()) return "no text was drawn this frame";
                return "the texts drawn this frame were " + seen;
            }};
}

Check setting(const std::string& section, const std::string& key, std::optional<std::uint32_t> value) {
    const std::string description = "setting [" + section + "] " + key + " = " +
                                    (value ? std::to_string(*value) : std::string("missing"));
    return {description, [section, key, value](ScenarioRun&) -> std::string {
                // The file is read afresh at each check, so a change made to it during the run is
                // seen. A directory at its place gives no text, the same as no file.
                const std::optional<std::string> text = isDirectory(settingsFile) ? std::nullopt
                                                                                  : fileText(settingsFile);
                std::optional<std::uint32_t> found;
                // A missing key gives back the fallback: two different fallbacks tell it from a value.
                if (text && iniReadInt(*text, section, key, 0) == iniReadInt(*text, section, key, 1)) {
                    found = iniReadInt(*text, section, key, 0);
                }
                // An expected `missing` is an empty value and equals an empty found, whether the
                // key or the whole file is absent.
                if (found == value) return "";
                if (!text) return "there is no settings file to read";
                return found ? "the game reads " + std::to_string(*found) : "the key is missing";
            }};
}

Check settingDefaults(bool negated) {
    // The row checks are built once, here, and copied into the returned function; only their
    // reading of the file is repeated when the check runs.
    std::vector<Check> each;
    for (const SettingRow& row : settingTable) {
        each.push_back(setting(row.section, row.key, static_cast<std::uint32_t>(row.defaultValue)));
    }
    return {negated ? "not settings defaults" : "settings defaults", [each, negated](ScenarioRun& run) -> std::string {
                for (const Check& one : each) {
                    const std::string found = one.check(run);
                    // Stops at the first setting that is not at its default. That alone settles
                    // the negated form, while the plain form reports this row and leaves later
                    // ones unmentioned.
                    if (!found.empty()) {
                        return negated ? "" : one.description + ": " + found;
                    }
                }
                return negated ? "every setting reads as its default" : "";
            }};
}

namespace {

// Looks at the start of every frame, before the plug-in's turn: the state the last frame left.
struct ToggleWatch {
    std::shared_ptr<ToggleCount> count;
    const ScenarioRun* run;
    void operator()() const {
        // Observes before queuing the next look, and the copy queued shares the same count. The
        // run is only pointed to, so it has to last as long as looks are queued.
        count->observe(*run);
        atFrame(hostFrame() + 1, *this);
    }
};

}  // namespace

Check sequenceRunning(bool negated) {
    return {std::string(negated ? "not " : "") + "sequence running", [negated](ScenarioRun& run) -> std::string {
                const bool running = run.inSequence();
                if (running != negated) return "";
                return running ? "a transformation sequence was running" : "no transformation sequence was running";
            }};
}

void ToggleCount::observe(const ScenarioRun& run) {
    const bool running = run.inSequence();
    // Counts beginnings and not frames: a sequence seen running in 50 looks in a row adds 1, at
    // the first of them.
    begun += running && !wasRunning ? 1 : 0;
    wasRunning = running;
}

// Has to be played before frame 1, where the first look is queued, and on the same count that is
// given to toggles(). Setting the count back to zero here keeps an earlier run's sequences out.
Effect watchToggles(const std::shared_ptr<ToggleCount>& count) {
    return {"", [count](ScenarioRun& run) {
                *count = ToggleCount{};
                atFrame(1, ToggleWatch{count, &run});
            }};
}

Check toggles(const std::shared_ptr<ToggleCount>& count, const Comparison& comparison) {
    return {"toggles " + comparison.text(), [count, comparison](ScenarioRun& run) -> std::string {
                // Adds a sequence that began after this frame's early look. observe() remembers it
                // as running, so neither the next look nor another check on the same count adds it
                // again.
                count->observe(run);
                return comparison.holds(count->begun) ? "" : "found " + std::to_string(count->begun);
            }};
}

std::optional<Native> nativeNamed(const std::string& name) {
    const std::string upper = [&name] {
        std::string result = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char outside ASCII can give.
        for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return result;
    }();
    for (std::size_t i = 0; i < nativeRowCount(); ++i) {
        const NativeRow& row = nativeRows()[i];
        // The wrapper's name matches in any case of letters. The game's name is compared with the
        // upper-case form, so add_explosion finds a row whose gameName is ADD_EXPLOSION. The first
        // matching row wins.
        if (lower(name) == lower(row.wrapper) || upper == row.gameName) return row.id;
    }
    return std::nullopt;
}

std::vector<std::string_view> nativeNames() {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < nativeRowCount(); ++i) {
        // Each row gives two entries, the wrapper's name and then the game's, so both spellings
        // that nativeNamed takes are in the list.
        names.emplace_back(nativeRows()[i].wrapper);
        names.emplace_back(nativeRows()[i].gameName);
    }
    return names;
}

}  // namespace checks
}  // namespace sim
