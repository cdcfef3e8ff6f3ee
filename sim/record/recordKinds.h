// What a record of the trace is: a native call, known by its row in the natives table, or one of
// the host's, world's and platform's events. Readers compare these, never names: a misspelt
// enumerator does not compile, where a misspelt name would silently never match.
#pragma once

#include <cstdint>

namespace sim {

enum class RecordKind : std::uint8_t { native, event };

// One per row of sim/natives/nativeTable.cpp, in the table's order (the table checks it).
enum class Native : std::uint8_t {
    playerPed,
    hashOfName,
    entityModel,
    entityExists,
    cameraPosition,
    addExplosion,
    animDictLoaded,
    loadAnimDict,
    playTransformAnim,
    releaseAnimDict,
    fadeOutScreen,
    fadeInScreen,
    stopPedTasks,
    modelKnown,
    modelUsable,
    postSwitchIn,
    postSwitchOut,
    pedMaxHealth,
    setPedHealth,
    setPedTrait,
    setPedOption,
    loopedEffectExists,
    effectAssetReady,
    selectEffectAsset,
    startFireOnBone,
    setEffectFloat,
    stopLoopedEffect,
    pedBonePosition,
    drawOrangeLight,
    playerIndex,
    playerIsInvincible,
    makePlayerInvincible,
    pedMountA,
    pedMountB,
    setPedFlag,
    pedHasWeaponOut,
    heldWeaponEntity,
    entityBoneIndex,
    setPedFrameFlag,
    cameraRotation,
    worldToScreen,
    startShapeTest,
    shapeTestResult,
    entityIsPed,
    entityIsVehicle,
    entityIsObject,
    isPedShooting,
    isPedExcluded,
    pedLinkedPed,
    pedImpactPoint,
    entityPosition,
    bonePositionByIndex,
    entitySpeed,
    shootBullet,
    setTextScale,
    setTextColour,
    literalText,
    drawText,
};

// The events and the numbers and texts each carries (TraceRecord::args and ::texts); readers take
// them from there and never from the detail's words.
enum class Event : std::uint8_t {
    scriptStarted,
    keyDown,          // args {key code, 1 with auto-repeat}
    keyUp,            // args {key code}
    wait,             // args {ms}
    fileStatus,       // args {status}, texts {path}
    profileRead,      // args {default, the value the plug-in got}, texts {section, key}
    profileWrite,     // texts {section, key, value}
    globalPtr,        // args {index}
    worldGetAllPeds,  // args {peds listed, capacity}
    fadeOut,
    fadeIn,
    animDictUnknown,
    animFailed,
    effectStarted,  // args {handle, entity, bone}, texts {effect name}
    effectStopped,  // args {handle}
    effectEnded,    // args {handle}
    effectFailed,
    modelSwitched,  // args {old ped, new ped, model hash}
    explosion,
    bullet,
    violation,
};

// The name a record is written with in the trace's JSON lines and the call logs.
const char* eventName(Event event);

}  // namespace sim
