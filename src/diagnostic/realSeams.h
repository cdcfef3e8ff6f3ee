// The layer beneath the recorded seams, reached under the linker's --wrap names: in the diagnostic
// DLL the script host's imports and the Windows platform backend, in the simulator its own host and
// platform. Each build links the plug-in with --wrap for every seam declared here: the one list of
// them, which cmake/recordedSeams.cmake reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/scriptHost.h"

// The names are the linker's: the C names of the host's functions and the C++ names of the
// platform's, each behind the prefix --wrap gives the original.
extern "C" {
void realScriptRegister(HINSTANCE__* module, ScriptFunction script) __asm__("__real_scriptRegister");
void realScriptUnregister(HINSTANCE__* module) __asm__("__real_scriptUnregister");
void realScriptWait(unsigned long milliseconds) __asm__("__real_scriptWait");
void realKeyboardHandlerRegister(KeyboardHandler handler) __asm__("__real_keyboardHandlerRegister");
void realKeyboardHandlerUnregister(KeyboardHandler handler) __asm__("__real_keyboardHandlerUnregister");
void realNativeInit(std::uint64_t hash) __asm__("__real_nativeInit");
void realNativePush64(std::uint64_t slot) __asm__("__real_nativePush64");
std::uint64_t* realNativeCall() __asm__("__real_nativeCall");
std::uint64_t* realGetGlobalPtr(int index) __asm__("__real_getGlobalPtr");
int realWorldGetAllPeds(int* handles, int capacity) __asm__("__real_worldGetAllPeds");
}

std::uint32_t realTickCount() __asm__("__real__Z17platformTickCountv");
void realTakeLock(std::atomic<bool>& word) __asm__("__real__Z16platformTakeLockRSt6atomicIbE");
void realReleaseLock(std::atomic<bool>& word) __asm__("__real__Z19platformReleaseLockRSt6atomicIbE");
std::int64_t realCalendarSeconds() __asm__("__real__Z23platformCalendarSecondsv");
std::uint32_t realReadProfileInt(const char* section, const char* key, std::int32_t fallback,
                                 const char* path) __asm__("__real__Z22platformReadProfileIntPKcS0_iS0_");
void realWriteProfileString(const char* section, const char* key, const char* value,
                            const char* path) __asm__("__real__Z26platformWriteProfileStringPKcS0_S0_S0_");
std::uint32_t realFileStatus(const char* path) __asm__("__real__Z18platformFileStatusPKc");
void realErrorMessage(std::uint32_t code, char* buffer,
                      std::uint32_t size) __asm__("__real__Z20platformErrorMessagejPcj");
