// The native cinderhoof-sim's seams: each plug-in call of a host or platform function arrives here
// under the linker's --wrap name and goes on to the layer chosen for the run.
#include "sim/replay/seamDispatch.h"

#include "diagnostic/realSeams.h"
#include "diagnostic/recorder.h"
#include "sim/replay/replaySession.h"

namespace sim::replay {
namespace {

// Read afresh on entry to each wrapper below, so one variable steers all the seams together. The
// simulator value is the one the macro's switch breaks on, which leads to the real form; a run
// that chooses nothing therefore reaches the simulator's own host and platform.
SeamLayer layer = SeamLayer::simulator;

}  // namespace

// Takes effect from the next seam call on and carries nothing over from the layer used before.
// Choose the layer before the plug-in makes its first call: a change midway would leave, say, a
// handler registered with one layer and unregistered with another.
void useSeamLayer(SeamLayer chosen) { layer = chosen; }

}  // namespace sim::replay

using sim::replay::SeamLayer;

// One line per seam: the replay's form, the recorder's, or the simulator's own.
#define CINDERHOOF_SEAM(call, replayed, recorded, real) \
    switch (sim::replay::layer) {                       \
        case SeamLayer::replay: return replayed call;   \
        case SeamLayer::recorder: return recorded call; \
        case SeamLayer::simulator: break;               \
    }                                                   \
    return real call

extern "C" {
// The declaration stands apart from the definition because GCC accepts an __asm__ label on a
// declaration but not on a function's definition. The label sets the exact symbol that --wrap
// sends calls of scriptRegister to; the C++ name wrapScriptRegister is free to change, the label
// is not.
void wrapScriptRegister(HINSTANCE__* m, ScriptFunction s) __asm__("__wrap_scriptRegister");
void wrapScriptRegister(HINSTANCE__* m, ScriptFunction s) {
    // The argument list is passed in its own parentheses, so its commas do not split the macro's
    // arguments, and it is pasted after whichever function is chosen. With layer at recorder this
    // becomes return recordedScriptRegister(m, s), which C++ allows in a void function when the
    // callee returns void too.
    CINDERHOOF_SEAM((m, s), sim::replay::replayScriptRegister, recordedScriptRegister, realScriptRegister);
}
void wrapScriptUnregister(HINSTANCE__* m) __asm__("__wrap_scriptUnregister");
void wrapScriptUnregister(HINSTANCE__* m) {
    CINDERHOOF_SEAM((m), sim::replay::replayScriptUnregister, recordedScriptUnregister, realScriptUnregister);
}
void wrapScriptWait(unsigned long ms) __asm__("__wrap_scriptWait");
void wrapScriptWait(unsigned long ms) {
    CINDERHOOF_SEAM((ms), sim::replay::replayScriptWait, recordedScriptWait, realScriptWait);
}
void wrapKeyboardHandlerRegister(KeyboardHandler h) __asm__("__wrap_keyboardHandlerRegister");
void wrapKeyboardHandlerRegister(KeyboardHandler h) {
    CINDERHOOF_SEAM((h), sim::replay::replayKeyboardHandlerRegister, recordedKeyboardHandlerRegister,
                    realKeyboardHandlerRegister);
}
void wrapKeyboardHandlerUnregister(KeyboardHandler h) __asm__("__wrap_keyboardHandlerUnregister");
void wrapKeyboardHandlerUnregister(KeyboardHandler h) {
    CINDERHOOF_SEAM((h), sim::replay::replayKeyboardHandlerUnregister, recordedKeyboardHandlerUnregister,
                    realKeyboardHandlerUnregister);
}
// A native call is spread over three seams: the hash here, one push for each 64-bit argument slot,
// then nativeCall for the result. The layer has to stay the same from the first to the last, or
// the hash and arguments would end up in one layer and the call in another.
void wrapNativeInit(std::uint64_t hash) __asm__("__wrap_nativeInit");
void wrapNativeInit(std::uint64_t hash) {
    CINDERHOOF_SEAM((hash), sim::replay::replayNativeInit, recordedNativeInit, realNativeInit);
}
void wrapNativePush64(std::uint64_t slot) __asm__("__wrap_nativePush64");
void wrapNativePush64(std::uint64_t slot) {
    CINDERHOOF_SEAM((slot), sim::replay::replayNativePush64, recordedNativePush64, realNativePush64);
}
std::uint64_t* wrapNativeCall() __asm__("__wrap_nativeCall");
std::uint64_t* wrapNativeCall() {
    // The empty parentheses are still needed as the call argument, since the macro pastes them on
    // to make the call. The result pointer is handed back untouched.
    CINDERHOOF_SEAM((), sim::replay::replayNativeCall, recordedNativeCall, realNativeCall);
}
std::uint64_t* wrapGetGlobalPtr(int index) __asm__("__wrap_getGlobalPtr");
std::uint64_t* wrapGetGlobalPtr(int index) {
    CINDERHOOF_SEAM((index), sim::replay::replayGetGlobalPtr, recordedGetGlobalPtr, realGetGlobalPtr);
}
int wrapWorldGetAllPeds(int* handles, int capacity) __asm__("__wrap_worldGetAllPeds");
int wrapWorldGetAllPeds(int* handles, int capacity) {
    CINDERHOOF_SEAM((handles, capacity), sim::replay::replayWorldGetAllPeds, recordedWorldGetAllPeds,
                    realWorldGetAllPeds);
}
}

// From here on the labels hold C++ mangled names, as the wrapped platform functions have C++
// linkage: 17 is the length of platformTickCount and v means no parameters. Changing a platform
// function's name or parameter types changes its symbol, and the label must follow.
std::uint32_t wrapTickCount() __asm__("__wrap__Z17platformTickCountv");
std::uint32_t wrapTickCount() { CINDERHOOF_SEAM((), sim::replay::replayTickCount, recordedTickCount, realTickCount); }
// RSt6atomicIbE in the label is std::atomic<bool>&. The lock word is passed on by reference, so
// the chosen layer gets the plug-in's own word and not a copy.
void wrapTakeLock(std::atomic<bool>& word) __asm__("__wrap__Z16platformTakeLockRSt6atomicIbE");
void wrapTakeLock(std::atomic<bool>& word) {
    CINDERHOOF_SEAM((word), sim::replay::replayTakeLock, recordedTakeLock, realTakeLock);
}
void wrapReleaseLock(std::atomic<bool>& word) __asm__("__wrap__Z19platformReleaseLockRSt6atomicIbE");
void wrapReleaseLock(std::atomic<bool>& word) {
    CINDERHOOF_SEAM((word), sim::replay::replayReleaseLock, recordedReleaseLock, realReleaseLock);
}
std::int64_t wrapCalendarSeconds() __asm__("__wrap__Z23platformCalendarSecondsv");
std::int64_t wrapCalendarSeconds() {
    CINDERHOOF_SEAM((), sim::replay::replayCalendarSeconds, recordedCalendarSeconds, realCalendarSeconds);
}
// In the mangled list PKc is const char*, each S0_ repeats that type and i is the 32-bit int
// fallback.
std::uint32_t wrapReadProfileInt(const char* s, const char* k, std::int32_t f,
                                 const char* p) __asm__("__wrap__Z22platformReadProfileIntPKcS0_iS0_");
std::uint32_t wrapReadProfileInt(const char* s, const char* k, std::int32_t f, const char* p) {
    CINDERHOOF_SEAM((s, k, f, p), sim::replay::replayReadProfileInt, recordedReadProfileInt, realReadProfileInt);
}
void wrapWriteProfileString(const char* s, const char* k, const char* v,
                            const char* p) __asm__("__wrap__Z26platformWriteProfileStringPKcS0_S0_S0_");
void wrapWriteProfileString(const char* s, const char* k, const char* v, const char* p) {
    CINDERHOOF_SEAM((s, k, v, p), sim::replay::replayWriteProfileString, recordedWriteProfileString,
                    realWriteProfileString);
}
std::uint32_t wrapFileStatus(const char* path) __asm__("__wrap__Z18platformFileStatusPKc");
std::uint32_t wrapFileStatus(const char* path) {
    CINDERHOOF_SEAM((path), sim::replay::replayFileStatus, recordedFileStatus, realFileStatus);
}
void wrapErrorMessage(std::uint32_t code, char* buffer,
                      std::uint32_t size) __asm__("__wrap__Z20platformErrorMessagejPcj");
void wrapErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    CINDERHOOF_SEAM((code, buffer, size), sim::replay::replayErrorMessage, recordedErrorMessage, realErrorMessage);
}
