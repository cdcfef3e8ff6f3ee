// The scenario expectations' checks against the world and the plug-in's state.
#include "sim/scenario/scenarioChecks.h"

#include <cctype>
#include <cmath>

#include "state/scriptState.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/scenarioCursor.h"
#include "sim/scenario/scenarioRun.h"

namespace sim {
namespace {

constexpr const char* settingsFile = "Cinderhoof.ini";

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
    return found >= value;
}

namespace checks {

Check flag(const std::string& what, bool negated) {
    const std::string subject = what == "running" || what == "ended" ? "script " + what : what;
    return {(negated ? "not " : "") + subject, [what, subject, negated](ScenarioRun&) -> std::string {
                bool value = false;
                if (what == "transformed") value = scriptState.transformed;
                if (what == "invincible") value = world().playerInvincible;
                if (what == "running") value = scriptRunning();
                if (what == "ended") value = scriptEnded();
                if (value != negated) return "";
                return std::string(negated ? "it was " : "it was not ") + subject;
            }};
}

Check settingsPlace(const std::string& kind, bool negated) {
    return {(negated ? "not settings " : "settings ") + kind, [kind, negated](ScenarioRun&) -> std::string {
                const std::string found = isDirectory(settingsFile) ? "directory" : fileText(settingsFile) ? "file" : "none";
                if ((found == kind) != negated) return "";
                return "the settings file's place holds " + (found == "none" ? "nothing" : "a " + found);
            }};
}

Check playerModel(const std::string& name, bool negated) {
    return {(negated ? "not model " : "model ") + name, [name, negated](ScenarioRun&) -> std::string {
                const Entity* player = findEntity(world(), world().player);
                const std::uint32_t model = player != nullptr ? player->model : 0;
                if ((model == gameHash(name)) != negated) return "";
                const auto known = world().models.find(model);
                return "the player is " +
                       (known != world().models.end() ? known->second.name : "model " + std::to_string(model));
            }};
}

Check count(const std::string& what, const Comparison& comparison) {
    return {what + " " + comparison.text(), [what, comparison](ScenarioRun&) -> std::string {
                std::int64_t found = scriptState.bulletCount;
                if (what == "explosions") found = static_cast<std::int64_t>(world().explosions.size());
                if (what == "bullets") found = static_cast<std::int64_t>(world().bullets.size());
                return comparison.holds(found) ? "" : "found " + std::to_string(found);
            }};
}

Check calls(const std::string& native, const Comparison& comparison) {
    return {"calls " + native + " " + comparison.text(), [native, comparison](ScenarioRun&) -> std::string {
                const auto found = static_cast<std::int64_t>(trace().count(native));
                return comparison.holds(found) ? "" : "found " + std::to_string(found) + " calls";
            }};
}

Check near(bool explosion, Vec3 point, float radius, bool negated) {
    const std::string kind = explosion ? "explosion" : "bullet";
    return {std::string(negated ? "no " : "") + kind + " near " + formatVec(point) + " within " + formatNumber(radius),
            [explosion, kind, point, radius, negated](ScenarioRun&) -> std::string {
                float nearest = INFINITY;
                Vec3 nearestPoint{};
                std::size_t count = 0;
                auto consider = [&](Vec3 where) {
                    const float distance = distanceBetween(where, point);
                    if (distance < nearest) {
                        nearest = distance;
                        nearestPoint = where;
                    }
                    count += distance <= radius ? 1 : 0;
                };
                if (explosion) {
                    for (const Explosion& e : world().explosions) consider(e.position);
                } else {
                    for (const Bullet& b : world().bullets) consider(b.to);
                }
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

std::optional<std::string> nativeWrapperName(const std::string& name) {
    const std::string upper = [&name] {
        std::string result = name;
        for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return result;
    }();
    for (std::size_t i = 0; i < nativeRowCount(); ++i) {
        const NativeRow& row = nativeRows()[i];
        if (name == row.wrapper || upper == row.gameName) return std::string(row.wrapper);
    }
    return std::nullopt;
}

std::vector<std::string_view> nativeNames() {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < nativeRowCount(); ++i) {
        names.emplace_back(nativeRows()[i].wrapper);
        names.emplace_back(nativeRows()[i].gameName);
    }
    return names;
}

}  // namespace checks
}  // namespace sim
