// The game's answers about peds and models, health, streaming of animations, and screen fades.
#include "sim/record/runRecord.h"
#include "sim/world/handlerSupport.h"
#include "sim/world/nativeHandlers.h"

namespace sim {

// Answers calls by reading typed argument slots, looking up or changing the shared World, and
// writing the result slot. That slot is zeroed beforehand, so a handler that returns early answers
// 0 or false. Animation dictionaries pass through several calls: a load request notes the frame,
// updateWorld later marks the dictionary loaded, and only then does playing an animation take
// effect. State kept on the player's ped, such as its animation and combat attributes, is dropped
// when the world switches models, while state kept on World stays.
void handlePlayerPed(NativeContext& call) { call.returnInt(call.world.player); }

void handleHashOfName(NativeContext& call) {
    const char* name = call.s(0);
    if (name == nullptr) {
        // The null test has to come before gameHash, whose std::string parameter cannot be built
        // from a null pointer.
        call.violation("hashOfName got a null text");
        return;
    }
    call.returnUnsigned(gameHash(name));
}

void handleEntityModel(NativeContext& call) {
    if (const Entity* entity = entityArg(call, 0)) {
        call.returnUnsigned(entity->model);
    }
}

// Looks the handle up with findEntity instead of entityArg, so a handle that names nothing simply
// gets false and this handler records no violation.
void handleEntityExists(NativeContext& call) { call.returnBool(findEntity(call.world, call.i(0)) != nullptr); }

void handleAnimDictLoaded(NativeContext& call) {
    const auto found = call.world.animDictionaries.find(call.s(0));
    // A dictionary that is merely requested still answers false; updateWorld sets loaded once
    // enough frames have passed.
    call.returnBool(found != call.world.animDictionaries.end() && found->second.loaded);
}

void handleLoadAnimDict(NativeContext& call) {
    const auto found = call.world.animDictionaries.find(call.s(0));
    if (found == call.world.animDictionaries.end()) {
        if (trace().enabled) {
            traceEvent(Event::animDictUnknown, std::string("the game has no animation dictionary ") + call.s(0));
        }
        return;
    }
    AnimDictionary& dictionary = found->second;
    // Only the first request sets the frame, so asking again while waiting does not restart the
    // wait. With loadFrames 3 and a request in frame 10, updateWorld marks it loaded in frame 13,
    // even if the plug-in asks again in frame 12.
    if (!dictionary.requested) {
        dictionary.requested = true;
        dictionary.requestFrame = call.world.frame;
    }
}

void handlePlayTransformAnim(NativeContext& call) {
    // Fetched before the dictionary check, so the ped handle is examined even when the animation
    // cannot start.
    Entity* ped = playerPedArg(call, 0);
    const auto found = call.world.animDictionaries.find(call.s(1));
    if (found == call.world.animDictionaries.end() || !found->second.loaded) {
        if (trace().enabled) traceEvent(Event::animFailed, "the animation did not start: its dictionary is not loaded");
        return;
    }
    if (ped != nullptr) {
        ped->anim = PlayedAnim{call.s(2), call.i(5)};
    }
}

void handleReleaseAnimDict(NativeContext& call) {
    const auto found = call.world.animDictionaries.find(call.s(0));
    if (found != call.world.animDictionaries.end()) {
        // A playing animation keeps what it uses; the dictionary itself goes.
        found->second.loaded = false;
        // Must be cleared together with loaded: otherwise updateWorld would find the old request
        // long due and load the dictionary again in the next frame, and a new request would not
        // restart the count.
        found->second.requested = false;
    }
}

namespace {
void startFade(NativeContext& call, bool out) {
    // A fade leaves its mark only in the trace; no world state changes, so nothing is lost when
    // tracing is off.
    if (trace().enabled) {
        traceEvent(out ? Event::fadeOut : Event::fadeIn,
                   std::string(out ? "the screen fades out over " : "the screen fades in over ") +
                       std::to_string(call.i(0)) + " ms");
    }
}
}  // namespace

void handleFadeOutScreen(NativeContext& call) { startFade(call, true); }

void handleFadeInScreen(NativeContext& call) { startFade(call, false); }

void handleStopPedTasks(NativeContext& call) {
    if (Entity* ped = playerPedArg(call, 0)) {
        ped->anim.reset();
    }
}

namespace {
// Whether the game has the model and it passes one of its two checks.
void answerModel(NativeContext& call, bool ModelInfo::*check) {
    const auto found = call.world.models.find(call.u(0));
    // The end test comes first because an unknown hash leaves nothing to dereference; check then
    // picks the member that the calling handler named.
    call.returnBool(found != call.world.models.end() && found->second.*check);
}
}  // namespace

void handleModelKnown(NativeContext& call) { answerModel(call, &ModelInfo::inImage); }

void handleModelUsable(NativeContext& call) { answerModel(call, &ModelInfo::valid); }

// Called only for the check that playerPedArg makes on the handle; the returned ped is not used
// and the world stays as it is.
void handlePostSwitchIn(NativeContext& call) { playerPedArg(call, 0); }

void handlePostSwitchOut(NativeContext& call) { playerPedArg(call, 0); }

void handlePedMaxHealth(NativeContext& call) {
    if (const Entity* ped = playerPedArg(call, 0)) {
        call.returnInt(ped->maxHealth);
    }
}

void handleSetPedHealth(NativeContext& call) {
    if (Entity* ped = playerPedArg(call, 0)) {
        // Stored as passed, without limiting it to maxHealth.
        ped->health = call.i(1);
    }
}

void handleSetPedTrait(NativeContext& call) {
    if (Entity* ped = playerPedArg(call, 0)) {
        // switchModelIfAsked clears these attributes on the new ped, so they have to be set again
        // after a model switch.
        ped->combatAttributes[call.i(1)] = call.b(2);
    }
}

void handleSetPedOption(NativeContext& call) {
    if (Entity* ped = playerPedArg(call, 0)) {
        // A model switch puts this back to true.
        ped->canRagdoll = call.b(1);
    }
}

void handlePlayerIndex(NativeContext& call) { call.returnInt(call.world.playerId); }

namespace {
// Compares with the player's index, which is a different number from the ped handle in
// world.player. On a mismatch the callers do nothing more, so a query answers 0 and a setter
// changes nothing.
bool isPlayerId(NativeContext& call) {
    if (call.i(0) != call.world.playerId) {
        call.violation(std::string(call.native) + " got player " + std::to_string(call.i(0)) +
                       ", not the player index from playerIndex");
        return false;
    }
    return true;
}
}  // namespace

void handlePlayerIsInvincible(NativeContext& call) {
    if (isPlayerId(call)) {
        call.returnBool(call.world.playerInvincible);
    }
}

void handleMakePlayerInvincible(NativeContext& call) {
    if (isPlayerId(call)) {
        // Kept on World and not on the ped, so it outlasts a model switch.
        call.world.playerInvincible = call.b(1);
    }
}

void handleIsPedExcluded(NativeContext& call) {
    if (const Entity* entity = entityArg(call, 0)) {
        call.returnBool(entity->dead);
    }
}

void handlePedLinkedPed(NativeContext& call) {
    if (const Entity* ped = entityArg(call, 0)) {
        // 0 stands for no target, which is also how letPedsShoot reads the field.
        call.returnInt(ped->target);
    }
}

void handleEntityPosition(NativeContext& call) {
    if (const Entity* entity = entityArg(call, 0)) {
        call.returnVec(entity->position);
    }
}

void handleEntitySpeed(NativeContext& call) {
    if (const Entity* entity = entityArg(call, 0)) {
        call.returnFloat(entity->speed);
    }
}

namespace {
void answerKind(NativeContext& call, EntityKind kind) {
    // A handle that names nothing makes all three kind questions answer false.
    if (const Entity* entity = entityArg(call, 0)) {
        call.returnBool(entity->kind == kind);
    }
}
}  // namespace

void handleEntityIsPed(NativeContext& call) { answerKind(call, EntityKind::Ped); }

void handleEntityIsVehicle(NativeContext& call) { answerKind(call, EntityKind::Vehicle); }

void handleEntityIsObject(NativeContext& call) { answerKind(call, EntityKind::Object); }

}  // namespace sim
