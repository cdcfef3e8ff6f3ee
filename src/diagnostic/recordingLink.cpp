// The recorder's seams: linked with --wrap for every host and platform function the plug-in calls,
// so that the plug-in's own objects, the very ones in Cinderhoof.asi, reach the recorder first and
// the layer beneath through it (in the diagnostic DLL the host's imports and the Windows backend).
#include "diagnostic/recorder.h"

extern "C" {
// Each pair here gives a function a fixed assembler name and then defines it as a bare forward to
// its recorded counterpart, passing arguments and results through unchanged. With --wrap=name the
// linker sends undefined references to name to __wrap_name, so the quoted labels, not the C++
// names, connect callers to these bodies. The label stands on a separate declaration because GCC
// takes none on a function definition. No state is kept here, so call order matters only to the
// functions behind.
void wrapScriptRegister(HINSTANCE__* module, ScriptFunction script) __asm__("__wrap_scriptRegister");
void wrapScriptRegister(HINSTANCE__* module, ScriptFunction script) { recordedScriptRegister(module, script); }
void wrapScriptUnregister(HINSTANCE__* module) __asm__("__wrap_scriptUnregister");
void wrapScriptUnregister(HINSTANCE__* module) { recordedScriptUnregister(module); }
void wrapScriptWait(unsigned long milliseconds) __asm__("__wrap_scriptWait");
void wrapScriptWait(unsigned long milliseconds) { recordedScriptWait(milliseconds); }
void wrapKeyboardHandlerRegister(KeyboardHandler handler) __asm__("__wrap_keyboardHandlerRegister");
void wrapKeyboardHandlerRegister(KeyboardHandler handler) { recordedKeyboardHandlerRegister(handler); }
void wrapKeyboardHandlerUnregister(KeyboardHandler handler) __asm__("__wrap_keyboardHandlerUnregister");
void wrapKeyboardHandlerUnregister(KeyboardHandler handler) { recordedKeyboardHandlerUnregister(handler); }
// One native call reaches the recorder in three parts: the hash here, then each argument slot,
// then the call that yields the results. All three have to stay wrapped, or a record would lack
// its hash, arguments or answer.
void wrapNativeInit(std::uint64_t hash) __asm__("__wrap_nativeInit");
void wrapNativeInit(std::uint64_t hash) { recordedNativeInit(hash); }
void wrapNativePush64(std::uint64_t slot) __asm__("__wrap_nativePush64");
void wrapNativePush64(std::uint64_t slot) { recordedNativePush64(slot); }
std::uint64_t* wrapNativeCall() __asm__("__wrap_nativeCall");
std::uint64_t* wrapNativeCall() { return recordedNativeCall(); }
std::uint64_t* wrapGetGlobalPtr(int index) __asm__("__wrap_getGlobalPtr");
std::uint64_t* wrapGetGlobalPtr(int index) { return recordedGetGlobalPtr(index); }
int wrapWorldGetAllPeds(int* handles, int capacity) __asm__("__wrap_worldGetAllPeds");
int wrapWorldGetAllPeds(int* handles, int capacity) { return recordedWorldGetAllPeds(handles, capacity); }
}

// From here on the wrapped functions have C++ linkage, so a label is __wrap_ followed by the
// mangled name: 17 is the length of platformTickCount and v its empty parameter list. The return
// type is not part of that name, so a mismatch there would link without complaint.
std::uint32_t wrapTickCount() __asm__("__wrap__Z17platformTickCountv");
std::uint32_t wrapTickCount() { return recordedTickCount(); }
void wrapTakeLock(std::atomic<bool>& word) __asm__("__wrap__Z16platformTakeLockRSt6atomicIbE");
void wrapTakeLock(std::atomic<bool>& word) { recordedTakeLock(word); }
void wrapReleaseLock(std::atomic<bool>& word) __asm__("__wrap__Z19platformReleaseLockRSt6atomicIbE");
void wrapReleaseLock(std::atomic<bool>& word) { recordedReleaseLock(word); }
std::int64_t wrapCalendarSeconds() __asm__("__wrap__Z23platformCalendarSecondsv");
std::int64_t wrapCalendarSeconds() { return recordedCalendarSeconds(); }
// The mangled name spells out the parameter types: PKc is const char*, each S0_ repeats it and i
// is int. When a platform function's parameters change, this label and its --wrap option have to
// change with them.
std::uint32_t wrapReadProfileInt(const char* section, const char* key, std::int32_t fallback,
                                 const char* path) __asm__("__wrap__Z22platformReadProfileIntPKcS0_iS0_");
std::uint32_t wrapReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    return recordedReadProfileInt(section, key, fallback, path);
}
void wrapWriteProfileString(const char* section, const char* key, const char* value,
                            const char* path) __asm__("__wrap__Z26platformWriteProfileStringPKcS0_S0_S0_");
void wrapWriteProfileString(const char* section, const char* key, const char* value, const char* path) {
    recordedWriteProfileString(section, key, value, path);
}
std::uint32_t wrapFileStatus(const char* path) __asm__("__wrap__Z18platformFileStatusPKc");
std::uint32_t wrapFileStatus(const char* path) { return recordedFileStatus(path); }
void wrapErrorMessage(std::uint32_t code, char* buffer,
                      std::uint32_t size) __asm__("__wrap__Z20platformErrorMessagejPcj");
void wrapErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    recordedErrorMessage(code, buffer, size);
}
