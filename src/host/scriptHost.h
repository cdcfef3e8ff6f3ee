// The script host's functions as the plug-in sees them, with the parameter types of the host's
// interface. On Windows they are imported from ScriptHookRDR2.dll under their decorated names
// (see scriptHook.def); natively the simulator defines them.
#pragma once

#include <cstdint>

struct HINSTANCE__;  // the Windows module handle type; only ever passed through

// Windows' unsigned long is 32 bits; natively it is wider, but every value the host passes fits.
using KeyboardHandler = void (*)(unsigned long key, unsigned short repeats, unsigned char scanCode, int isExtended,
                                 int isWithAlt, int wasDownBefore, int isUpNow);
using ScriptFunction = void (*)();

extern "C" {
void scriptRegister(HINSTANCE__* module, ScriptFunction script);
void scriptUnregister(HINSTANCE__* module);
void scriptWait(unsigned long milliseconds);
void keyboardHandlerRegister(KeyboardHandler handler);
void keyboardHandlerUnregister(KeyboardHandler handler);
void nativeInit(std::uint64_t hash);
void nativePush64(std::uint64_t slot);
std::uint64_t* nativeCall();
std::uint64_t* getGlobalPtr(int index);
int worldGetAllPeds(int* handles, int capacity);
}
