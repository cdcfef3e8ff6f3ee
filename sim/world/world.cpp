// The world's set-up and its own life from frame to frame.
#include "sim/world/world.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "combat/floatFunctions.h"
#include "sim/record/runRecord.h"

namespace sim {

std::uint32_t gameHash(const std::string& name) {
    std::uint32_t hash = 0;
    for (const char c : name) {
        hash += static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(c)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

Entity& addEntity(World& world, EntityKind kind, std::uint32_t model, Vec3 position) {
    const int handle = world.nextHandle;
    world.nextHandle += 3;  // handles are sparse in the game too; a neighbour is never valid by chance
    Entity& entity = world.entities[handle];
    entity.handle = handle;
    entity.kind = kind;
    entity.model = model;
    entity.position = position;
    return entity;
}

Entity* findEntity(World& world, int handle) {
    const auto found = world.entities.find(handle);
    return found == world.entities.end() ? nullptr : &found->second;
}

Entity& playerEntity(World& world) { return world.entities.at(world.player); }

std::uint64_t* globalSlots(World& world, int index) {
    // Reads and writes through the pointer are invisible to the host; asking for it is not.
    if (trace().enabled) {
        traceEvent(Event::globalPtr, "getGlobalPtr(" + std::to_string(index) + ")",
                   {static_cast<std::uint32_t>(index)});
    }
    auto found = world.globals.find(index);
    if (found == world.globals.end()) {
        addViolation("getGlobalPtr(" + std::to_string(index) +
                     "): the simulated game knows only the model globals 40 and 1935630");
        found = world.globals.emplace(index, std::make_unique<std::uint64_t[]>(64)).first;
    }
    return found->second.get();
}

std::vector<std::string_view> defaultModelNames() {
    return {"player_zero", "player_three", "cinder_hoof", "a_c_horse_arabian_white", "w_revolver_cattleman01",
            "cs_bandit_01"};
}

void setUpDefaultWorld(World& world) {
    for (const std::string_view name : defaultModelNames()) {
        world.models[gameHash(std::string(name))] = ModelInfo{std::string(name)};
    }
    Entity& player = addEntity(world, EntityKind::Ped, gameHash("player_zero"), Vec3{0, 0, 1});
    player.maxHealth = 600;
    player.health = 600;
    world.player = player.handle;

    // The model globals, with earlier contents whose high halves show that they come back whole.
    world.globals[firstModelGlobal] = std::make_unique<std::uint64_t[]>(64);
    world.globals[secondModelGlobal] = std::make_unique<std::uint64_t[]>(64);
    world.globals[firstModelGlobal][static_cast<std::size_t>(firstModelSlot)] = 0x0000000100000000ull | 0x2Au;
    world.globals[secondModelGlobal][static_cast<std::size_t>(secondModelSlot)] = 0xFFFFFFFF00000007ull;

    world.animDictionaries["script_proc@robberies@shop@rhodes@gunsmith@inside_basement_reshoot"] = AnimDictionary{};
    world.effectAssetReadyFrames[gameHash("core")] = 0;
}

namespace {

std::uint32_t slotModel(World& world, int global, int slot) {
    return static_cast<std::uint32_t>(world.globals.at(global)[static_cast<std::size_t>(slot)]);
}

// The game switches the player to the model in the slots a little after they change, when it has
// such a model and it passes both checks; the player then has a new ped handle and the old one is
// gone.
void switchModelIfAsked(World& world, std::uint32_t tick) {
    const std::uint32_t first = slotModel(world, firstModelGlobal, firstModelSlot);
    const std::uint32_t second = slotModel(world, secondModelGlobal, secondModelSlot);
    const Entity& current = playerEntity(world);
    const auto model = world.models.find(first);
    if (first != second || first == current.model || model == world.models.end() || !model->second.inImage ||
        !model->second.valid || !model->second.takes) {
        world.pendingModel.reset();
        return;
    }
    if (!world.pendingModel || *world.pendingModel != first) {
        world.pendingModel = first;
        world.pendingSince = tick;
        return;
    }
    if (tick - world.pendingSince < world.switchDelayMs) {
        return;
    }
    Entity replacement = current;
    const int oldHandle = current.handle;
    replacement.handle = world.nextHandle;
    world.nextHandle += 3;
    replacement.model = first;
    // A new ped: no task, flags, attributes or ragdoll choice carry over; health does.
    replacement.anim.reset();
    replacement.configFlags.clear();
    replacement.frameFlags.clear();
    replacement.combatAttributes.clear();
    replacement.canRagdoll = true;
    if (model->second.maxHealth > 0) {
        replacement.maxHealth = model->second.maxHealth;
        replacement.health = std::min(replacement.health, replacement.maxHealth);
    }
    world.entities.erase(oldHandle);
    world.entities[replacement.handle] = replacement;
    world.formerPlayerPeds.insert(oldHandle);
    world.player = replacement.handle;
    world.pendingModel.reset();
    traceEvent(Event::modelSwitched,
               "the game switched the player to " + model->second.name + " (ped " + std::to_string(oldHandle) +
                   " is now ped " + std::to_string(replacement.handle) + ")",
               {static_cast<std::uint32_t>(oldHandle), static_cast<std::uint32_t>(replacement.handle), model->first});
}

// Peds that fire at their target on their own leave an impact point near it.
void letPedsShoot(World& world, std::uint32_t tick) {
    for (auto& [handle, ped] : world.entities) {
        if (ped.kind != EntityKind::Ped || ped.dead || ped.fireEveryMs == 0 || ped.target == 0) {
            continue;
        }
        const Entity* target = findEntity(world, ped.target);
        if (target == nullptr || tick - ped.lastShotTick < ped.fireEveryMs) {
            continue;
        }
        ped.lastShotTick = tick;
        ped.shooting = true;
        // A small linear congruential generator, so a run is the same every time.
        auto nextUnit = [&world] {
            world.shotSeed = world.shotSeed * 1103515245u + 12345u;
            return static_cast<float>((world.shotSeed >> 8) & 0xFFFF) / 65535.0f;
        };
        // Spread evenly over the disc of radius `spread` around the target, never beyond it.
        const float angle = nextUnit() * 6.2831853f;
        const float distance = ped.spread * std::sqrt(nextUnit());
        ped.lastImpact = Vec3{target->position.x + distance * cosineOf(angle),
                              target->position.y + distance * sineOf(angle), target->position.z};
    }
}

}  // namespace

void updateWorld(World& world, std::uint64_t frame, std::uint32_t tick) {
    world.frame = frame;
    world.tick = tick;
    world.lights.clear();
    world.texts.clear();
    for (std::unique_ptr<std::string>& text : world.gameTexts) world.spareGameTexts.push_back(std::move(text));
    world.gameTexts.clear();
    for (auto& [handle, entity] : world.entities) {
        entity.frameFlags.clear();
        entity.shooting = entity.triggerHeld;
    }
    for (auto& [name, dictionary] : world.animDictionaries) {
        if (dictionary.requested && !dictionary.loaded && dictionary.loadFrames >= 0 &&
            frame - dictionary.requestFrame >= static_cast<std::uint64_t>(dictionary.loadFrames)) {
            dictionary.loaded = true;
        }
    }
    // The game ends effects whose entity is gone.
    for (auto& [handle, effect] : world.effects) {
        if (effect.live && findEntity(world, effect.entity) == nullptr) {
            effect.live = false;
            traceEvent(Event::effectEnded, "effect " + std::to_string(handle) + " ended: its entity is gone",
                       {static_cast<std::uint32_t>(handle)});
        }
    }
    // The game answers a ray test within the frame it was started in; one left unread is a leak.
    if (!world.shapeTests.empty()) {
        addViolation(std::to_string(world.shapeTests.size()) + " ray test(s) started and never read");
        world.shapeTests.clear();
    }
    switchModelIfAsked(world, tick);
    letPedsShoot(world, tick);
}

void endEffect(World& world, int handle) {
    const auto found = world.effects.find(handle);
    if (found != world.effects.end() && found->second.live) {
        found->second.live = false;
        traceEvent(Event::effectEnded, "effect " + std::to_string(handle) + " ended: the game put it out",
                   {static_cast<std::uint32_t>(handle)});
    }
}

int listPeds(World& world, int* handles, int capacity) {
    int count = 0;
    for (const auto& [handle, entity] : world.entities) {
        if (entity.kind != EntityKind::Ped) {
            continue;
        }
        if (count < capacity) {
            handles[count] = handle;
        }
        ++count;
    }
    if (world.faults.pedCountOverride) {
        // A host that answers more than the world holds has still written every slot it claims (up
        // to the capacity): handles of nothing, never whatever the buffer held before.
        const int claimed = std::min(*world.faults.pedCountOverride, capacity);
        for (int i = std::min(count, capacity); i < claimed; ++i) {
            handles[i] = 0;
        }
        return *world.faults.pedCountOverride;
    }
    return count < capacity ? count : capacity;
}

}  // namespace sim
