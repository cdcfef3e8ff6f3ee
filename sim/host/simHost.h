// The simulated script host: runs the plug-in's script in lock-step with a virtual clock, delivers
// keyboard messages through the registered handler, answers natives from the world, and records
// everything in a trace. One process-wide instance, like the real host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/scriptHost.h"
#include "sim/record/runRecord.h"
#include "sim/world/world.h"

namespace sim {

struct HostConfig {
    std::uint32_t startTick = 100000;
    std::uint32_t frameMs = 20;
    std::int64_t calendarStartSeconds = 1'765'000'000;  // a calendar second, UTC
    // When set, the clock is the real tick count and frames are paced in real time (the Wine
    // stand-in); otherwise the clock is virtual and advances by frameMs per frame.
    std::uint32_t (*realTickSource)() = nullptr;
    void (*realSleep)(std::uint32_t ms) = nullptr;
    // Natively, unregistering the script unwinds it at once. The stand-in, running inside a Windows
    // loader notification, drops it where it waits (its fiber is deleted) and never resumes it.
    bool unwindOnUnregister = true;
    // Called on the unloading thread when unregistering the keyboard handler finds a message being
    // handled and is about to wait for it: the Wine suite's handshake with a handler it holds.
    void (*keyboardUnregisterWaits)() = nullptr;
};

struct KeyMessage {
    unsigned long key = 0;
    unsigned short repeats = 1;
    unsigned char scanCode = 0;
    int isExtended = 0;
    int isWithAlt = 0;
    int wasDownBefore = 0;
    int isUpNow = 0;
};

// Throws into the script thread at a wait when the host unloads the script, so the plug-in's stack
// unwinds cleanly. The plug-in never catches it: it has no exceptions of its own.
struct ScriptUnwind {};

// Starts afresh: no plug-in registered, a default world, an empty trace, the clock at its start.
void resetHost(const HostConfig& config = HostConfig{});

// What DllMain does on attach and detach, with the module handle the host gives the plug-in.
// Unloading also unwinds a running script.
void loadPlugin();
void unloadPlugin();
HINSTANCE__* simulatedModule();

// Runs whole frames: the clock advances, keyboard messages go out, the world updates, and the
// script runs until its next wait when that wait is over.
void runFrames(std::uint64_t count);

// Keyboard: press and release as a player would. While a key is down the host repeats its down
// message (after 500 ms, then every 33 ms), as Windows does, unless autoRepeat is false (a keyboard
// or a remapping tool that sends one down message only).
void pressKey(unsigned long key, bool autoRepeat = true);
void releaseKey(unsigned long key);
// Delivers one raw message at once through the registered handler, from the calling thread.
void sendKeyMessage(const KeyMessage& message);

// Runs fn at the start of the given frame, before the script's turn.
void atFrame(std::uint64_t frame, std::function<void()> fn);

World& world();
std::uint32_t hostTick();
std::uint64_t hostFrame();
std::int64_t calendarSeconds();
bool scriptRunning();  // started and neither ended nor unwound
bool scriptEnded();    // returned on its own
// Time the script has spent running, natives included, from each resume to its next wait.
std::uint64_t scriptBusyNanos();
std::uint32_t frameMs();

// Registration as the host saw it, e.g. "scriptRegister", "keyboardHandlerRegister".
const std::vector<std::string>& registrationLog();

// Marks the simulator's own code on the calling thread for as long as it lives: every host and
// platform function opens one, so a counting allocator can tell the plug-in's allocations from the
// simulator's.
class HostCodeScope {
public:
    HostCodeScope();
    ~HostCodeScope();
    HostCodeScope(const HostCodeScope&) = delete;
    HostCodeScope& operator=(const HostCodeScope&) = delete;

private:
    bool counted_;  // opened on the script thread
};
// True on the script thread while the plug-in's own code runs, outside every host function.
bool pluginCodeRunning();

// Where the script is parked: the length of its current wait and the frame in which it began, so a
// caller can tell a frame in which the script ran from one it slept through.
struct ScriptWaitState {
    bool waiting = false;
    std::uint32_t ms = 0;
    std::uint64_t sinceFrame = 0;
};
ScriptWaitState scriptWaitState();

}  // namespace sim
