// Ped events: peds appearing, dying, living again, leaving, changing target and shooting near the
// player or far from it, and now and then a crowd of more than 1024 for a few frames.
#include "sim/host/simHost.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/runReport.h"

namespace chaos {
namespace {

// Throws random ped events into the simulated world. Each event has its own roll, so one call may
// throw several or none, and a later event can act on a ped added earlier in the same call. Single
// peds are tracked in run.peds, from which randomPed picks; the crowd is tracked in run.burst and
// leaves as a whole. All choices draw on run.random, so reordering the rolls changes what a seed
// plays.
constexpr int maxLivingPeds = 40;

// Returns null for an empty list, before a pick from zero entries could be asked for; callers also
// have to expect null when the lookup finds no entity.
sim::Entity* randomPed(RunState& run) {
    if (run.peds.empty()) {
        return nullptr;
    }
    return sim::findEntity(sim::world(), run.peds[run.random.below(static_cast<std::uint32_t>(run.peds.size()))]);
}

// Somewhere within 1.0 of the player, now and then exactly 1.0 away along one axis.
Vec3 nearPlayer(Random& random) {
    const Vec3 at = sim::playerEntity(sim::world()).position;
    if (random.below(5) == 0) {
        Vec3 edge = at;
        const float sign = random.below(2) == 0 ? -1.0f : 1.0f;
        switch (random.below(3)) {
            case 0: edge.x += sign; break;
            case 1: edge.y += sign; break;
            default: edge.z += sign; break;
        }
        return edge;
    }
    // The farthest corner is 0.57 times the square root of 3, about 0.987, so the point stays
    // inside 1.0.
    const float r = random.uniform(0.0f, 0.57f);  // within 1.0 on all three axes together
    return Vec3{at.x + random.uniform(-r, r), at.y + random.uniform(-r, r), at.z + random.uniform(-r, r)};
}

Vec3 farFromPlayer(Random& random) {
    const Vec3 at = sim::playerEntity(sim::world()).position;
    // The smallest step, 1.0001, lands just beyond the distance nearPlayer can reach.
    const float d = random.pick<float>({1.0001f, 1.01f, 1.5f, 5.0f, 40.0f});
    return Vec3{at.x + d, at.y, at.z};
}

}  // namespace

void pedEvents(RunState& run) {
    Random& random = run.random;
    std::vector<int>& peds = run.peds;
    sim::World& world = sim::world();
    // Dead peds count towards the limit too, since only removal takes a handle off the list. The
    // crowd does not count.
    if (peds.size() < maxLivingPeds && random.chance(10000)) {
        const Vec3 at{random.uniform(-30, 30), random.uniform(-30, 30), random.uniform(-1, 3)};
        sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"), at);
        if (random.below(2) == 0) {
            ped.target = world.player;
        }
        if (random.below(3) == 0) {
            ped.fireEveryMs = random.pick<std::uint32_t>({20, 100, 400, 1500});
            ped.spread = random.pick<float>({0.0f, 0.5f, 1.0f, 2.0f, 6.0f});
        }
        peds.push_back(ped.handle);
        note(run, "ped " + std::to_string(ped.handle) + " appears, target " + std::to_string(ped.target) +
                      ", firing every " + std::to_string(ped.fireEveryMs) + " ms");
    }
    if (random.chance(2000)) {
        if (sim::Entity* ped = randomPed(run)) {
            ped->dead = !ped->dead;
            note(run, "ped " + std::to_string(ped->handle) + (ped->dead ? " dies" : " lives again"));
        }
    }
    if (random.chance(2000) && !peds.empty()) {
        const std::size_t index = random.below(static_cast<std::uint32_t>(peds.size()));
        world.entities.erase(peds[index]);
        // The note reads the handle from the list, so it has to come before the erase below. Peds
        // that target the removed one keep its handle.
        note(run, "ped " + std::to_string(peds[index]) + " is gone");
        peds.erase(peds.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (random.chance(5000)) {
        if (sim::Entity* ped = randomPed(run)) {
            // A ped was found, so the list is not empty here. The pick may be the same ped, which
            // then targets itself.
            const int other = peds[random.below(static_cast<std::uint32_t>(peds.size()))];
            ped->target = random.pick<int>({world.player, world.player, other, 0, world.player + 3});
            note(run, "ped " + std::to_string(ped->handle) + " targets " + std::to_string(ped->target));
        }
    }
    if (random.chance(15000)) {
        if (sim::Entity* ped = randomPed(run)) {
            const bool near = random.below(3) != 0;
            ped->lastImpact = near ? nearPlayer(random) : farFromPlayer(random);
            ped->shooting = true;
            note(run, "ped " + std::to_string(ped->handle) + " shoots, impact " + (near ? "near" : "far"));
        }
    }
    if (random.chance(2000)) {
        if (sim::Entity* ped = randomPed(run)) {
            // Only the impact point goes; the shooting flag stays as it was.
            ped->lastImpact.reset();
            note(run, "ped " + std::to_string(ped->handle) + " has no impact point");
        }
    }
    // One crowd at a time: the next can come only after run.burst has been emptied, here or by
    // quietWorld.
    if (run.burst.empty() && random.chance(40)) {
        for (int i = 0; i < 1030; ++i) {
            sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"),
                                              Vec3{static_cast<float>(i % 40), 50.0f, 0.0f});
            // Of the 1030 peds, 148 target the player and 94 get an impact point near the player;
            // 14 have both.
            ped.target = i % 7 == 0 ? world.player : 0;
            if (i % 11 == 0) {
                ped.lastImpact = nearPlayer(random);
            }
            run.burst.push_back(ped.handle);
        }
        // The crowd stands for 5 to 34 frames: one that appears in frame 100 goes between frames
        // 105 and 134.
        run.burstEnds = sim::hostFrame() + 5 + random.below(30);
        note(run, "a crowd of 1030 peds appears");
    }
    if (!run.burst.empty() && sim::hostFrame() >= run.burstEnds) {
        for (const int handle : run.burst) {
            world.entities.erase(handle);
        }
        run.burst.clear();
        note(run, "the crowd is gone");
    }
}

}  // namespace chaos
