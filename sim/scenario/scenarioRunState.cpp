// A run in progress: its named peds, its errors, and the tallies of explosions and bullets.
#include "sim/scenario/scenarioRunState.h"

#include <bit>

#include "sim/host/simHost.h"
#include "sim/world/world.h"

namespace sim {

// Answers what a scenario's actions and checks ask of a run in progress: names become ped handles,
// statements that fail become error lines, and explosions and bullets are counted. Each count or
// list of points joins two sources, the tally of what was moved out of the world's lists and those
// lists as they stand, so a point must sit in exactly one of them.
int ScenarioRun::pedNamed(const std::string& name) {
    const auto found = peds.find(name);
    // A name can outlive its entity, so the stored handle is looked up in the world before it is
    // given out.
    if (found == peds.end() || findEntity(world(), found->second) == nullptr) {
        fail("there is no ped named '" + name + "' at this time: its 'position' line comes later");
        return 0;
    }
    return found->second;
}

void ScenarioRun::fail(const std::string& message) {
    // The line number is whatever statement was last stored in line, so that has to be set before
    // the statement is applied.
    errors.push_back(scenario->fileName + ":" + std::to_string(line) + ": " + message);
}

void PointTally::add(Vec3 point) {
    ++total;
    // By the bits: a point that is not a number still counts, and once.
    ++points[{std::bit_cast<std::uint32_t>(point.x), std::bit_cast<std::uint32_t>(point.y),
              std::bit_cast<std::uint32_t>(point.z)}];
}

std::vector<std::pair<Vec3, std::uint64_t>> PointTally::list() const {
    std::vector<std::pair<Vec3, std::uint64_t>> list;
    for (const auto& [where, times] : points) {
        list.emplace_back(Vec3{std::bit_cast<float>(std::get<0>(where)), std::bit_cast<float>(std::get<1>(where)),
                               std::bit_cast<float>(std::get<2>(where))},
                          times);
    }
    return list;
}

}  // namespace sim
