// The diagnostic build's recorder: what the plug-in asked of the script host and the platform and
// what they answered, one block per frame, into Cinderhoof-trace.bin beside Cinderhoof.ini. The
// recorded seams (linked in by cmake/recordedSeams.cmake) feed it; it never stops or stalls the
// script: when the file cannot be opened or written the plug-in plays on unrecorded.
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
// records the call and its answer. Each has a link name of its own, which the recording link's
// options (cmake/recordedSeams.cmake) give the linker as the seam's wrapped name: the plug-in's call
// reaches the recorder without a hop between, which for a native's three seams would be paid on
// every call.
#define SEAM(name, form, result, parameters, arguments) \
    result recorded##form parameters __asm__("cinderhoof_recorded_" #name);
#include "diagnostic/seamList.h"

// For benchmarks that run frames without the script: begins a trace on the calling thread as the
// script's start does, and ends a frame as a wait does, without waiting.
void beginRecording(HINSTANCE__* module);
void endRecordedFrame();

// True while a trace is being written (for tests).
bool recordingActive();
// Forgets everything, the file closed, as a fresh load of the library would find it (for tests).
void resetRecorder();
