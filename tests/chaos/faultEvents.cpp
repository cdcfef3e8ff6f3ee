// The game's faults: projections failing, a false ped count, effects put out, the effect asset and the
// animation dictionary late or never there, models that will not load or take, slow model
// switches, the game writing the model slots itself, and junk in its answers' unused halves.
#include <climits>

#include "sim/host/simHost.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/eventTiming.h"
#include "tests/chaos/runReport.h"

namespace chaos {

void faultEvents(RunState& run) {
    Random& random = run.random;
    sim::World& world = sim::world();
    if (random.chance(2000)) {
        world.faults.projectionFails = !world.faults.projectionFails;
        note(run, std::string("projections ") + (world.faults.projectionFails ? "fail" : "work again"));
    }
    if (random.chance(2000)) {
        if (world.faults.pedCountOverride && random.below(2) == 0) {
            world.faults.pedCountOverride.reset();
            note(run, "the ped count is true again");
        } else {
            world.faults.pedCountOverride = random.pick<int>({0, -1, -1000, INT_MIN, 1024, 1025, 5000, INT_MAX});
            note(run, "the host answers " + std::to_string(*world.faults.pedCountOverride) + " peds");
        }
    }
    if (random.chance(5000)) {
        const int effect = random.pick<int>({run.account.record.bodyFlame, run.account.record.bodyFlame,
                                             run.account.record.muzzleFlame, world.nextEffectHandle - 1});
        sim::endEffect(world, effect);
        note(run, "the game puts out effect " + std::to_string(effect));
    }
    const std::uint32_t core = sim::gameHash("core");
    if (random.chance(1000)) {
        if (random.below(3) == 0) {
            world.effectAssetReadyFrames[core] = -1;
            const std::uint64_t frames = 1 + random.below(500);
            later(run, frames, [&run, core] {
                sim::world().effectAssetReadyFrames[core] = 0;
                note(run, "the effect asset is ready again");
            });
            note(run, "the effect asset is not ready for " + std::to_string(frames) + " frames");
        } else {
            const int frames = random.between(1, 300);
            world.effectAssetReadyFrames[core] = static_cast<int>(sim::hostFrame()) + frames;
            note(run, "the effect asset becomes ready in " + std::to_string(frames) + " frames");
        }
    }
    if (random.chance(1000)) {
        auto& dictionary = world.animDictionaries.begin()->second;
        if (random.below(3) == 0) {
            dictionary.loadFrames = -1;
            const std::uint64_t frames = 1 + random.below(500);
            later(run, frames, [&run] {
                sim::world().animDictionaries.begin()->second.loadFrames = 2;
                note(run, "the animation dictionary loads again");
            });
            note(run, "the animation dictionary does not load for " + std::to_string(frames) + " frames");
        } else {
            dictionary.loadFrames = random.between(0, 60);
            note(run, "the animation dictionary loads in " + std::to_string(dictionary.loadFrames) + " frames");
        }
    }
    if (random.chance(2000)) {
        const char* name = random.pick<const char*>({"cinder_hoof", "cinder_hoof", "player_zero"});
        sim::ModelInfo& model = world.models[sim::gameHash(name)];
        model.inImage = random.below(5) != 0;
        model.valid = random.below(5) != 0;
        model.takes = random.below(4) != 0;
        note(run, std::string("model ") + name + ": known " + std::to_string(model.inImage) + ", usable " +
                      std::to_string(model.valid) + ", takes " + std::to_string(model.takes));
    }
    if (random.chance(500)) {
        world.switchDelayMs = random.pick<std::uint32_t>({0, 20, 500, 1999, 2000, 2500, 5000});
        note(run, "the game takes " + std::to_string(world.switchDelayMs) + " ms to switch models");
    }
    // The game itself may write the model slots, but never in the middle of the plug-in's switch.
    // A known model in both makes the game switch the player's ped on its own, whatever the
    // script is waiting for.
    if (random.chance(1500) && !run.keptSlots) {
        Slots slots;
        if (random.below(2) == 0) {
            slots.first = slots.second = sim::gameHash(random.pick<const char*>({"player_zero", "cinder_hoof"}));
        } else {
            slots.first = random.next();
            slots.second = random.below(2) == 0 ? slots.first : random.next();
        }
        writeSlots(slots);
        run.scribbledThisFrame = true;
        note(run, "the game writes the model slots " + describeSlots(slots));
    }
    // What the game leaves in the halves of its answers' slots that a 32-bit answer does not use.
    if (random.chance(3000)) {
        world.faults.junkPadding = !world.faults.junkPadding;
        note(run, std::string("the game leaves ") + (world.faults.junkPadding ? "junk" : "zero") +
                      " in the unused halves of its answers");
    }
}

}  // namespace chaos
