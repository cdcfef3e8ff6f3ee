// The transformation sequence, way in and way out.
#include "transform/transformation.h"

#include "host/scriptHost.h"
#include "host/sharedNatives.h"
#include "state/scriptState.h"
#include "transform/transformNatives.h"

namespace {

constexpr const char* transformedModelName = "cinder_hoof";

// The game switches the player's model to whatever these two script-global slots hold.
constexpr int firstModelGlobal = 40;
constexpr int firstModelSlot = 39;
constexpr int secondModelGlobal = 1935630;
constexpr int secondModelSlot = 2;

constexpr int pedAttributeNumber = 38;

void waitForAnimDict() {
    if (animDictLoaded(transformAnimDictionary)) {
        return;
    }
    loadAnimDict(transformAnimDictionary);  // asked once; the game streams it in over the next frames
    while (!animDictLoaded(transformAnimDictionary)) {
        scriptWait(0);
    }
}

void transformIn() {
    scriptState.savedModel = entityModel(playerPed());
    scriptState.transformed = true;
    waitForAnimDict();
    playTransformAnim(playerPed());
    releaseAnimDict(transformAnimDictionary);  // the playing animation keeps what it needs
    scriptWait(2500);
    fadeOutScreen(2500);
    scriptWait(2500);  // the 5000 ms animation has now run its course
    stopPedTasks(playerPed());
    switchPlayerModel(hashOfName(transformedModelName), postSwitchIn);
    finishTransition(0);
}

void transformOut() {
    fadeOutScreen(5000);
    scriptWait(5000);
    switchPlayerModel(scriptState.savedModel, postSwitchOut);
    finishTransition(1);
    scriptState.transformed = false;
}

}  // namespace

void toggleTransformation() {
    if (scriptState.transformed) {
        transformOut();
    } else {
        transformIn();
    }
}

void switchPlayerModel(std::uint32_t target, void (*postSwitch)(int ped)) {
    if (!modelKnown(target) || !modelUsable(target)) {
        return;
    }
    // Both pointers stay valid across the waits of one sequence, so they are used for the restore too.
    std::uint64_t* first = getGlobalPtr(firstModelGlobal) + firstModelSlot;
    std::uint64_t* second = getGlobalPtr(secondModelGlobal) + secondModelSlot;
    const std::uint64_t keptFirst = *first;
    const std::uint64_t keptSecond = *second;
    *second = target;
    *first = target;
    scriptWait(2000);
    // The switch gives the player a new ped: this handle is fetched after the wait and used for both
    // the post-switch step and the check.
    const int ped = playerPed();
    postSwitch(ped);
    if (entityModel(ped) != target) {
        *first = keptFirst;
        *second = keptSecond;
    }
}

void finishTransition(int pedOption) {
    scriptWait(2500);
    const int maxHealth = pedMaxHealth(playerPed());
    setPedHealth(playerPed(), maxHealth);
    setPedTrait(playerPed(), pedAttributeNumber, 1);
    setPedOption(playerPed(), pedOption);
    fadeInScreen(5000);  // not waited for: the loop resumes under the fade
}
