// The `ped` statements: a named ped brought in at a place, whom it aims at, its shots, its last
// impact point and its death, each read and played side by side.
#include "sim/host/simHost.h"
#include "sim/scenario/scenarioRunState.h"
#include "sim/scenario/scenarioStatement.h"

namespace sim {
namespace {

constexpr const char* pedModel = "cs_bandit_01";

// target: "player" (whoever the player's ped is now, across model switches), "nobody" or another
// ped's name.
Effect pedTargets(const std::string& name, const std::string& target) {
    return {name + (target == "nobody"   ? " aims at nobody"
                    : target == "player" ? " aims at the player"
                                         : " aims at " + target),
            [name, target](ScenarioRun& run) {
                // The name is looked up when the effect is played, so it means the ped that has
                // the name at that moment. With no such ped nothing is changed.
                const int ped = run.pedNamed(name);
                if (ped == 0) return;
                // Taken out first whatever the new target is; otherwise a ped that once aimed at
                // the player would stay in the set after `targets nobody` or another ped's name.
                run.followingPlayer.erase(ped);
                int aimed = 0;
                if (target == "player") {
                    run.followingPlayer.insert(ped);
                    aimed = world().player;
                } else if (target != "nobody") {
                    // `nobody` reaches neither branch and leaves aimed at 0.
                    aimed = run.pedNamed(target);
                }
                findEntity(world(), ped)->target = aimed;
            }};
}

// The effect on a named ped that the world still has; a ped gone by then is the run's error.
Effect onPed(const std::string& name, std::string description, std::function<void(Entity&)> change) {
    return {std::move(description), [name, change = std::move(change)](ScenarioRun& run) {
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) change(*ped);
            }};
}

void readPed(Line& line) {
    Cursor& in = line.in;
    const std::string name = in.word("the ped's name");
    // `targets` reads this word, in any case of letters, as the player, so a ped of that name
    // could not be aimed at.
    if (lower(name) == "player") {
        in.error("'player' names the player; give the ped another name");
    }
    const std::string what = in.choice("ped " + name, {"position", "targets", "fires", "stops", "impact", "dies"});
    if (what == "position") {
        const Vec3 at = in.vector("the ped's position");
        const std::string model = in.accept("model") ? readModel(in, line.reading) : pedModel;
        // Noted while reading, not while playing: the lines further down the file are checked
        // against this set, so a ped's `position` line has to stand above its other lines.
        line.reading.declaredPeds.insert(name);
        line.add({name + " stands at " + formatVec(at), [name, at, model](ScenarioRun& run) {
                      ensureModel(world(), model);
                      // A new name starts with handle 0. For a name placed before, placePed is
                      // given the handle it already had, and the slot then takes whatever handle
                      // comes back. The model has to be ensured before the ped is placed.
                      int& ped = run.peds[name];
                      ped = placePed(world(), ped, model, at);
                  }});
        return;
    }
    // Everything but `position` acts on a ped that exists already, so an undeclared name is dealt
    // with here, once for all the branches below.
    requireDeclaredPed(in, line.reading, name);
    if (what == "targets") {
        std::string target = in.word("'player', 'nobody' or another ped's name");
        // The two special words are put in lower case because pedTargets compares them exactly;
        // another ped's name keeps its spelling.
        if (lower(target) == "player" || lower(target) == "nobody") {
            target = lower(target);
        } else {
            requireDeclaredPed(in, line.reading, target);
        }
        line.add(pedTargets(name, target));
    } else if (what == "fires") {
        in.require("every");
        const std::uint32_t every = in.time("how often it fires", 1);
        float spread = 0;
        if (in.accept("spread")) {
            spread = static_cast<float>(in.number("the spread in world units", 0, worldLimit));
        }
        line.add(onPed(name,
                       name + " fires at its target every " + std::to_string(every) + " ms, landing within " +
                           formatNumber(spread),
                       [every, spread](Entity& ped) {
                           ped.fireEveryMs = every;
                           ped.spread = spread;
                           // With the clock at 100000 and a shot every 400 ms this stores 99600,
                           // so a full interval has already passed.
                           ped.lastShotTick = hostTick() - every;  // the first shot goes off at once
                       }));
    } else if (what == "stops") {
        in.require("firing");
        line.add(onPed(name, name + " stops firing", [](Entity& ped) { ped.fireEveryMs = 0; }));
    } else if (what == "impact") {
        std::optional<Vec3> at;
        // `none` leaves the point empty, and playing the line then clears an impact point set
        // earlier.
        if (!in.accept("none")) at = in.vector("the impact point, or 'none'");
        line.add(onPed(name, at ? name + "'s last bullet lands at " + formatVec(*at) : name + " has no impact point",
                       [at](Entity& ped) { ped.lastImpact = at; }));
    } else {
        line.add(onPed(name, name + " dies", [](Entity& ped) {
            // Death also ends the firing, by the same zero interval that `stops firing` sets.
            ped.dead = true;
            ped.fireEveryMs = 0;
        }));
    }
}

constexpr StatementRow rows[] = {
    {"ped", false, false, readPed},
};

}  // namespace

std::span<const StatementRow> pedStatements() { return rows; }

}  // namespace sim
