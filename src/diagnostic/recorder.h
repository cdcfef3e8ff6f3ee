// The diagnostic build's recorder: what the plug-in asked of the script host and the platform and
// what they answered, one block per frame, into Cinderhoof-trace.bin beside Cinderhoof.ini. The
// recorded seams (recordingSeams.cpp) feed it; it never stops or stalls the script: when the file
// cannot be opened or written the plug-in plays on unrecorded.
#pragma once

#include <atomic>
#include <cstdint>

#include "diagnostic/sha256.h"
#include "host/scriptHost.h"

// The fingerprint the trace opens with: the SHA-256 of the DLL the recorder is part of (zero when
// it cannot be read). Each build defines it: the DLL from its own file, the simulator from the file
// it was told stands for the DLL.
Sha256 diagnosticModuleHash(HINSTANCE__* module);
// The calling thread's identity, never 0: with it the recorder tells the keyboard handler's calls from
// the script's.
std::uint64_t diagnosticThreadId();

// The seams in recorded form: each calls the layer beneath (the real host and platform) and
// records the call and its answer.
void recordedScriptRegister(HINSTANCE__* module, ScriptFunction script);
void recordedScriptUnregister(HINSTANCE__* module);
void recordedScriptWait(unsigned long milliseconds);
void recordedKeyboardHandlerRegister(KeyboardHandler handler);
void recordedKeyboardHandlerUnregister(KeyboardHandler handler);
void recordedNativeInit(std::uint64_t hash);
void recordedNativePush64(std::uint64_t slot);
std::uint64_t* recordedNativeCall();
std::uint64_t* recordedGetGlobalPtr(int index);
int recordedWorldGetAllPeds(int* handles, int capacity);

std::uint32_t recordedTickCount();
void recordedTakeLock(std::atomic<bool>& word);
void recordedReleaseLock(std::atomic<bool>& word);
std::int64_t recordedCalendarSeconds();
std::uint32_t recordedReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path);
void recordedWriteProfileString(const char* section, const char* key, const char* value, const char* path);
std::uint32_t recordedFileStatus(const char* path);
void recordedErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size);

// For benchmarks that run frames without the script: begins a trace on the calling thread as the
// script's start does, and ends a frame as a wait does, without waiting.
void beginRecording(HINSTANCE__* module);
void endRecordedFrame();

// True while a trace is being written (for tests).
bool recordingActive();
// Forgets everything, the file closed, as a fresh load of the library would find it (for tests).
void resetRecorder();
