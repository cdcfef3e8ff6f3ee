// The game's answers about particle effects, lights, invincibility's neighbours: mounts, weapons,
// bones and ped flags.
#include <algorithm>

#include "sim/record/runRecord.h"
#include "sim/world/handlerSupport.h"
#include "sim/world/nativeHandlers.h"

namespace sim {

namespace {

// Where a ped's bones sit relative to its position; other bones sit at the position itself.
Vec3 boneOffset(int bone) {
    switch (bone) {
        case 57278: return Vec3{0.0f, 0.0f, 0.6f};  // the light's bone, in the chest
        case 117: return Vec3{0.0f, 0.05f, 0.4f};   // the body point bullets leave from
        default: return Vec3{};
    }
}

Vec3 plus(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

// Whether the game has the effect asset of this hash ready by this frame.
bool assetReady(const World& world, std::uint32_t hash) {
    // An unlisted asset is never ready, and neither is one with a negative frame; the sign is
    // tested before the cast to unsigned. The default world lists "core" with frame 0, so it is
    // ready from the start.
    const auto found = world.effectAssetReadyFrames.find(hash);
    return found != world.effectAssetReadyFrames.end() && found->second >= 0 &&
           world.frame >= static_cast<std::uint64_t>(found->second);
}

}  // namespace

// The offset is added along the world's axes, whichever way the entity faces. For an entity at (0,
// 0, 1), bone 57278 lies at (0, 0, 1.6).
Vec3 bonePosition(const Entity& entity, int bone) { return plus(entity.position, boneOffset(bone)); }

void handleLoopedEffectExists(NativeContext& call) {
    const auto found = call.world.effects.find(call.i(0));
    // Stopped effects stay in the map with live false, so finding the handle is not enough.
    call.returnBool(found != call.world.effects.end() && found->second.live);
}

void handleEffectAssetReady(NativeContext& call) { call.returnBool(assetReady(call.world, call.u(0))); }

// Readiness is not checked here but when handleStartFireOnBone uses the selection.
void handleSelectEffectAsset(NativeContext& call) { call.world.selectedAsset = call.s(0); }

void handleStartFireOnBone(NativeContext& call) {
    World& world = call.world;
    // On this path the selection is kept and no handle is used up, so a later call can still
    // succeed once the asset is ready. The result stays 0.
    if (world.selectedAsset.empty() || !assetReady(world, gameHash(world.selectedAsset))) {
        if (trace().enabled) {
            traceEvent(Event::effectFailed,
                       "no effect started: the selected asset \"" + world.selectedAsset + "\" is not ready");
        }
        return;
    }
    const Entity* entity = entityArg(call, 1);
    const LoopedEffect effect{.handle = world.nextEffectHandle++,
                              .name = call.s(0),
                              .entity = call.i(1),
                              .bone = call.i(8),
                              .live = entity != nullptr};  // an effect on nothing ends at once
    world.selectedAsset.clear();                           // the selection holds for the next effect only
    if (trace().enabled) {
        traceEvent(Event::effectStarted,
                   "effect " + std::to_string(effect.handle) + " \"" + effect.name + "\" on entity " +
                       std::to_string(effect.entity) + " bone " + std::to_string(effect.bone),
                   {static_cast<std::uint32_t>(effect.handle), static_cast<std::uint32_t>(effect.entity),
                    static_cast<std::uint32_t>(effect.bone)},
                   {effect.name});
    }
    // Stored even when the entity was missing: the caller still gets a handle, but
    // handleLoopedEffectExists answers false for it.
    world.effects[effect.handle] = effect;
    call.returnInt(effect.handle);
}

void handleSetEffectFloat(NativeContext& call) {
    const auto found = call.world.effects.find(call.i(0));
    if (found != call.world.effects.end() && found->second.live) {
        found->second.alpha = call.f(1);
    }
}

void handleStopLoopedEffect(NativeContext& call) {
    const auto found = call.world.effects.find(call.i(0));
    // Testing live makes a second stop do nothing, so the stop is traced once. updateWorld and
    // endEffect test the same flag, so an effect that one of them has ended is not reported as
    // stopped here.
    if (found != call.world.effects.end() && found->second.live) {
        found->second.live = false;
        if (trace().enabled) {
            traceEvent(Event::effectStopped, "effect " + std::to_string(found->first) + " stopped",
                       {static_cast<std::uint32_t>(found->first)});
        }
    }
}

void handlePedBonePosition(NativeContext& call) {
    if (const Entity* ped = entityArg(call, 0)) {
        // Slots 2 to 4 hold a further offset, also along the world's axes. For a ped at (0, 0, 1),
        // bone 117 with offset (0, 0, 0.1) gives (0, 0.05, 1.5).
        call.returnVec(plus(bonePosition(*ped, call.i(1)), call.point(2)));
    }
}

void handleBonePositionByIndex(NativeContext& call) {
    if (const Entity* entity = entityArg(call, 0)) {
        // The index goes to boneOffset unchanged, so a number it does not list yields the entity's
        // own position.
        call.returnVec(bonePosition(*entity, call.i(1)));
    }
}

void handleDrawOrangeLight(NativeContext& call) {
    // updateWorld empties this list at the start of each frame, so a light has to be drawn again
    // in every frame it should be seen.
    call.world.lights.push_back(Light{call.point(0), call.i(3), call.i(4), call.i(5), call.f(6), call.f(7)});
}

void handlePedMountA(NativeContext& call) {
    if (const Entity* ped = playerPedArg(call, 0)) {
        call.returnInt(ped->lastMount);
    }
}

void handlePedMountB(NativeContext& call) {
    if (const Entity* ped = playerPedArg(call, 0)) {
        // traceSegment reads the same field to let a ray pass over the mount of the ped it skips.
        call.returnInt(ped->mount);
    }
}

void handleSetPedFlag(NativeContext& call) {
    if (Entity* entity = entityArg(call, 0)) {
        // Goes through entityArg, so it is not limited to the player's current ped. A model switch
        // clears the player's flags.
        entity->configFlags[call.i(1)] = call.b(2);
    }
}

void handlePedHasWeaponOut(NativeContext& call) {
    if (const Entity* ped = playerPedArg(call, 0)) {
        call.returnBool(ped->armed);
    }
}

void handleHeldWeaponEntity(NativeContext& call) {
    if (const Entity* ped = playerPedArg(call, 0)) {
        // The armed flag decides: weaponObject may still hold a handle while the weapon is away,
        // and the answer is then 0.
        call.returnInt(ped->armed ? ped->weaponObject : 0);
    }
}

void handleEntityBoneIndex(NativeContext& call) {
    // Written before the lookups so that a missing entity and a missing bone both give -1 instead
    // of the zeroed result; a bone that is found overwrites it.
    call.returnInt(-1);  // the game's answer for a bone it does not find
    if (const Entity* entity = entityArg(call, 0)) {
        const auto bone = entity->bones.find(call.s(1));
        if (bone != entity->bones.end()) {
            call.returnInt(bone->second);
        }
    }
}

void handleSetPedFrameFlag(NativeContext& call) {
    if (Entity* ped = playerPedArg(call, 0)) {
        // Keeps each flag in the list once, however often it is set in a frame. updateWorld clears
        // the list, so a flag lasts until the next update.
        if (std::find(ped->frameFlags.begin(), ped->frameFlags.end(), call.i(1)) == ped->frameFlags.end()) {
            ped->frameFlags.push_back(call.i(1));
        }
    }
}

}  // namespace sim
