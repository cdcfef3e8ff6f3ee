// The simulated host: clock, script thread, keyboard, natives, globals and the ped list.
#include "sim/host/simHost.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>

#include "sim/host/scriptDriver.h"
#include "sim/natives/answerPadding.h"
#include "sim/natives/nativeTable.h"
#include "sim/record/printableText.h"
#include "sim/world/nativeContext.h"

namespace sim {
namespace {

constexpr std::uint32_t repeatDelayMs = 500;  // Windows' default keyboard delay
constexpr std::uint32_t repeatEveryMs = 33;   // and its default repeat rate, about 30 per second
constexpr std::size_t resultSlotCount = 32;

// A key that is down, kept from pressKey until releaseKey with one entry per key. downTick times
// the delay before the first repeat, lastRepeatTick the gap between later ones.
struct HeldKey {
    unsigned long key;
    std::uint32_t downTick;
    std::uint32_t lastRepeatTick;
    bool autoRepeat;
};

// The one record that the frame loop, the test-facing functions and the plug-in's imported
// functions all work on. stepFrame moves it forward, the script's wait fields pass between
// scriptWait and stepFrame, and resetHost puts it back for the next run.
struct Host {
    HostConfig config;
    // Read by the keyboard handler's tick query, which may run on another thread.
    std::atomic<std::uint32_t> tick = 0;
    std::uint64_t frame = 0;
    // Kept in milliseconds so that frames shorter than a second add up; calendarSeconds divides
    // only when asked.
    std::int64_t calendarMs = 0;

    HINSTANCE__* module = nullptr;
    ScriptFunction script = nullptr;
    // Keyboard messages may come from another thread: the handler is called, registered and
    // unregistered under this lock, so an unregistered handler is never entered or still running.
    std::mutex keyboardMutex;
    KeyboardHandler keyboard = nullptr;
    std::vector<std::string> registrationLog;

    // The script's own time: from each resume to its next wait, natives included.
    std::chrono::steady_clock::time_point resumedAt;
    std::uint64_t busyNanos = 0;
    bool started = false;
    bool ended = false;
    // Set by stopScript to make a resumed scriptWait throw. It stays set until resetHost or
    // scriptRegister clears it, and stepFrame runs no script meanwhile.
    bool unwinding = false;
    bool waiting = false;
    std::uint32_t waitStartTick = 0;
    std::uint32_t waitMs = 0;
    std::uint64_t waitFrame = 0;

    std::vector<HeldKey> heldKeys;
    // Actions by the frame they are due at, in the order atFrame received them, not sorted by
    // frame.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> scheduled;

    // The native call being put together: nativeInit sets the hash and empties the arguments,
    // nativePush64 appends, nativeCall reads both.
    std::uint64_t callHash = 0;
    std::vector<std::uint64_t> callArgs;
    std::uint64_t results[resultSlotCount] = {};

    World world;
};

Host& host() {
    static Host instance;
    return instance;
}

// How deep the script thread is in host code: zero while the plug-in's own code runs. Only the
// script thread touches it, so it needs no lock, and it is no thread_local: emulated thread-local
// storage fails in the Windows build of the stand-in host.
int scriptHostCodeDepth = 0;

// Within this file the handle is only an identity: scriptUnregister compares it, and nothing here
// reads through it.
HINSTANCE__* const pluginModule = reinterpret_cast<HINSTANCE__*>(static_cast<std::uintptr_t>(0x180000000));

bool onScriptThread() { return host().started && driver::onScript(); }

// The script's side from its first resume: runs the plug-in's script until it returns or unwinds.
void scriptBody() {
    Host& h = host();
    bool returned = false;
    h.resumedAt = std::chrono::steady_clock::now();
    // With unwinding already set at the first resume, the script is never entered and the body
    // just finishes.
    if (!h.unwinding) {
        try {
            h.script();
            returned = true;
        } catch (const ScriptUnwind&) {
        }
    }
    const HostCodeScope hostSide;
    // Only a script that returned by itself counts as ended; one stopped by ScriptUnwind leaves
    // this false, so scriptEnded tells the two apart.
    h.ended = returned;
    h.waiting = false;
}

// Ends the script in whatever state it is. One parked in a wait is resumed a last time with
// unwinding set: scriptWait throws, the plug-in's locals are destroyed on the way out, and
// scriptBody catches the exception and returns. Only then may the driver's context be released,
// since releaseScript needs a finished body.
void stopScript() {
    Host& h = host();
    if (driver::hasScript()) {
        if (!h.ended) {
            h.unwinding = true;
            driver::resumeScript();
        }
        driver::releaseScript();
    }
    h.started = false;
    h.waiting = false;
}

// Sends at most one repeat per key and frame, so the real rate is rounded to whole frames. With 16
// ms frames and a key pressed at tick 1000, the first repeat comes at 1512 (31 frames make only
// 496 ms) and the next at 1560, since two frames make 32 ms, one short of 33.
void repeatHeldKeys() {
    Host& h = host();
    for (HeldKey& held : h.heldKeys) {
        if (held.autoRepeat && h.tick - held.downTick >= repeatDelayMs &&
            h.tick - held.lastRepeatTick >= repeatEveryMs) {
            held.lastRepeatTick = h.tick;
            sendKeyMessage(KeyMessage{held.key, 1, 0, 0, 0, 1, 0});
        }
    }
}

// Needs a later frame as well as the elapsed time, so a wait of 0 ms still gives up one frame. A
// wait of 100 ms with 16 ms frames ends after 7 frames, at 112 ms. The unsigned subtraction stays
// right when the tick wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool waitIsOver() {
    const Host& h = host();
    return h.frame > h.waitFrame && h.tick - h.waitStartTick >= h.waitMs;
}

// One frame, in a fixed order: clock, world, scheduled actions, key repeats, and the script last,
// so the script already sees what the earlier steps changed in the same frame.
void stepFrame() {
    Host& h = host();
    if (h.config.realTickSource != nullptr) {
        if (h.config.realSleep != nullptr) {
            h.config.realSleep(h.config.frameMs);
        }
        const std::uint32_t now = h.config.realTickSource();
        // Must come before the tick is replaced, as it adds the time since the previous one. The
        // 32-bit difference is also right across a wrap of the tick.
        h.calendarMs += static_cast<std::uint32_t>(now - h.tick);
        h.tick = now;
    } else {
        h.tick += h.config.frameMs;
        h.calendarMs += h.config.frameMs;
    }
    ++h.frame;
    // Set before the world and the actions run, so that what they record carries the new frame and
    // tick.
    setRecordClock(h.frame, h.tick);
    updateWorld(h.world, h.frame, h.tick);

    // Taken out before they run: an action may schedule another.
    auto due = std::stable_partition(h.scheduled.begin(), h.scheduled.end(),
                                     [&h](const auto& entry) { return entry.first > h.frame; });
    std::vector<std::pair<std::uint64_t, std::function<void()>>> actions(std::make_move_iterator(due),
                                                                         std::make_move_iterator(h.scheduled.end()));
    // The moved-from entries go before any action runs, because an action calling atFrame grows
    // this same vector.
    h.scheduled.erase(due, h.scheduled.end());
    // Due actions run in the order they were scheduled. One scheduled from here for the current
    // frame, or for a frame already past, runs at the next step.
    for (auto& [frame, action] : actions) {
        action();
    }
    repeatHeldKeys();

    if (h.script == nullptr || h.ended || h.unwinding) {
        return;
    }
    // The script starts in the first frame stepped after it was registered. The flag is set before
    // the first resume because onScriptThread needs it to recognise the script's own calls.
    if (!h.started) {
        h.started = true;
        driver::createScript(scriptBody);
        traceEvent(Event::scriptStarted, "the host starts the script");
        driver::resumeScript();
    } else if (h.waiting && waitIsOver()) {
        driver::resumeScript();
    }
}

}  // namespace

// The answer is kept in counted_ so that the destructor undoes exactly what was done here: a
// scriptUnregister inside the scope clears started, and asking again would then leave the depth
// one too high. Being a count, it also allows nested scopes.
HostCodeScope::HostCodeScope() : counted_(onScriptThread()) {
    if (counted_) {
        ++scriptHostCodeDepth;
    }
}
HostCodeScope::~HostCodeScope() {
    if (counted_) {
        --scriptHostCodeDepth;
    }
}
bool pluginCodeRunning() { return onScriptThread() && scriptHostCodeDepth == 0; }

// The length and frame keep the last wait's values after it ends, so they describe a current wait
// only while the first field is true.
ScriptWaitState scriptWaitState() {
    const Host& h = host();
    return ScriptWaitState{h.waiting, h.waitMs, h.waitFrame};
}

// Stops the old script first, while its world and configuration are still in place, since
// unwinding may run plug-in code that calls natives. The registrations are dropped without telling
// the plug-in, so it has to register again before the next run.
void resetHost(const HostConfig& config) {
    stopScript();
    Host& h = host();
    h.config = config;
    h.tick = config.realTickSource != nullptr ? config.realTickSource() : config.startTick;
    h.frame = 0;
    h.busyNanos = 0;
    h.calendarMs = config.calendarStartSeconds * 1000;
    h.module = nullptr;
    h.script = nullptr;
    {
        const std::lock_guard<std::mutex> lock(h.keyboardMutex);
        h.keyboard = nullptr;
    }
    h.registrationLog.clear();
    h.ended = false;
    h.unwinding = false;
    h.heldKeys.clear();
    h.scheduled.clear();
    h.world = World{};
    setUpDefaultWorld(h.world);
    // Set after the default world is built, so that the world agrees with the host's start tick
    // before the first frame.
    h.world.tick = h.tick;
    // The record is emptied before its clock is set, so that whatever comes before the first step
    // is stamped frame 0 and the start tick.
    resetRecord();
    setRecordClock(h.frame, h.tick);
}

void runFrames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        stepFrame();
    }
}

// Pressing a key already held sends another down message marked as down before, but neither
// restarts its repeat delay nor changes its autoRepeat.
void pressKey(unsigned long key, bool autoRepeat) {
    Host& h = host();
    const bool wasDown = std::any_of(h.heldKeys.begin(), h.heldKeys.end(),
                                     [key](const HeldKey& k) { return k.key == key; });
    if (!wasDown) {
        h.heldKeys.push_back(HeldKey{key, h.tick, h.tick, autoRepeat});
    }
    traceEvent(Event::keyDown, "key " + hexText(key, 16).substr(14) + " down", {key, autoRepeat ? 1u : 0u});
    sendKeyMessage(KeyMessage{key, 1, 0, 0, 0, wasDown ? 1 : 0, 0});
}

// The up message goes out even when the key was not held; removing it from the list is what ends
// its repeats.
void releaseKey(unsigned long key) {
    Host& h = host();
    std::erase_if(h.heldKeys, [key](const HeldKey& k) { return k.key == key; });
    traceEvent(Event::keyUp, "key " + hexText(key, 16).substr(14) + " up", {key});
    sendKeyMessage(KeyMessage{key, 1, 0, 0, 0, 1, 1});
}

// Without a registered handler the message is dropped. The handler runs with keyboardMutex held,
// which is not recursive, so it must not register or unregister a handler itself.
void sendKeyMessage(const KeyMessage& m) {
    const HostCodeScope hostSide;
    driver::sendKeyboardMessage([&m] {
        Host& h = host();
        const std::lock_guard<std::mutex> lock(h.keyboardMutex);
        if (h.keyboard != nullptr) {
            h.keyboard(m.key, m.repeats, m.scanCode, m.isExtended, m.isWithAlt, m.wasDownBefore, m.isUpNow);
        }
    });
}

void atFrame(std::uint64_t frame, std::function<void()> fn) { host().scheduled.emplace_back(frame, std::move(fn)); }

World& world() { return host().world; }
std::uint32_t hostTick() { return host().tick; }
std::uint64_t hostFrame() { return host().frame; }
std::int64_t calendarSeconds() { return host().calendarMs / 1000; }
// Also true while the script is parked in a wait: it means started and not yet finished or being
// stopped.
bool scriptRunning() {
    const Host& h = host();
    return h.started && driver::hasScript() && !h.ended && !h.unwinding;
}
bool scriptEnded() { return host().ended; }
std::uint64_t scriptBusyNanos() { return host().busyNanos; }
std::uint32_t frameMs() { return host().config.frameMs; }
const std::vector<std::string>& registrationLog() { return host().registrationLog; }

HINSTANCE__* simulatedModule() { return pluginModule; }

}  // namespace sim

using sim::host;

extern "C" {

// Only notes the script; the next stepFrame starts it. Clearing both flags lets a script
// registered after an unregister run again.
void scriptRegister(HINSTANCE__* module, ScriptFunction script) {
    const sim::HostCodeScope hostSide;
    sim::Host& h = host();
    h.registrationLog.push_back("scriptRegister");
    h.module = module;
    h.script = script;
    h.ended = false;
    h.unwinding = false;
}

void scriptUnregister(HINSTANCE__* module) {
    const sim::HostCodeScope hostSide;
    sim::Host& h = host();
    h.registrationLog.push_back("scriptUnregister");
    // A wrong handle is recorded as a violation, but the script is still unregistered.
    if (module != h.module) {
        sim::addViolation("scriptUnregister with a module handle that never registered a script");
    }
    // With unwindOnUnregister the script's stack is unwound and its locals destroyed. Otherwise a
    // parked script is abandoned where it stands and those destructors never run.
    if (h.config.unwindOnUnregister) {
        sim::stopScript();
    } else if (sim::driver::hasScript()) {
        if (h.ended) {
            sim::driver::releaseScript();
        } else {
            sim::driver::abandonScript();
        }
        h.started = false;
    }
    h.script = nullptr;
}

void scriptWait(unsigned long milliseconds) {
    // Read before anything else, so that writing the trace event below is not counted as the
    // script's busy time.
    const auto waitCalled = std::chrono::steady_clock::now();
    const sim::HostCodeScope hostSide;
    if (sim::trace().enabled) {
        sim::traceEvent(sim::Event::wait, "the script waits " + std::to_string(milliseconds) + " ms", {milliseconds});
    }
    sim::Host& h = host();
    if (!sim::onScriptThread()) {
        // Called straight from a test: the frames pass right here.
        const std::uint32_t start = h.tick;
        const std::uint64_t startFrame = h.frame;
        // Passes at least one frame even for 0 ms, like waitIsOver: 50 ms with 16 ms frames takes
        // 4 frames.
        while (h.frame == startFrame || h.tick - start < milliseconds) {
            sim::stepFrame();
        }
        return;
    }
    // The script's busy time ends at the call and starts again once the hand-over is done, lock
    // released: the hand-over itself is the host's time.
    h.busyNanos += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(waitCalled - h.resumedAt).count());
    // The wait has to be described in full before yielding, because stepFrame reads these fields
    // to decide when to resume.
    h.waiting = true;
    h.waitStartTick = h.tick;
    h.waitMs = static_cast<std::uint32_t>(milliseconds);
    h.waitFrame = h.frame;
    sim::driver::yieldToHost();
    h.waiting = false;
    h.resumedAt = std::chrono::steady_clock::now();
    // Thrown on the script's own stack, so it passes through the plug-in's frames up to the catch
    // in scriptBody.
    if (h.unwinding) {
        throw sim::ScriptUnwind{};
    }
}

void keyboardHandlerRegister(KeyboardHandler handler) {
    const sim::HostCodeScope hostSide;
    sim::Host& h = host();
    h.registrationLog.push_back("keyboardHandlerRegister");
    const std::lock_guard<std::mutex> lock(h.keyboardMutex);
    // There is room for one handler: a second registration replaces the first.
    h.keyboard = handler;
}

void keyboardHandlerUnregister(KeyboardHandler handler) {
    const sim::HostCodeScope hostSide;
    sim::Host& h = host();
    h.registrationLog.push_back("keyboardHandlerUnregister");
    // Waits for a message being handled: once this returns the library may be unmapped.
    std::unique_lock<std::mutex> lock(h.keyboardMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Called before blocking, and only when the lock was not obtained at the first try.
        if (h.config.keyboardUnregisterWaits != nullptr) h.config.keyboardUnregisterWaits();
        lock.lock();
    }
    // A mismatch is recorded, yet the current handler is removed all the same.
    if (handler != h.keyboard) {
        sim::addViolation("keyboardHandlerUnregister with a handler that was never registered");
    }
    h.keyboard = nullptr;
}

void nativeInit(std::uint64_t hash) {
    const sim::HostCodeScope hostSide;
    sim::Host& h = host();
    h.callHash = hash;
    h.callArgs.clear();
}

void nativePush64(std::uint64_t slot) {
    const sim::HostCodeScope hostSide;
    host().callArgs.push_back(slot);
}

// Checks the call against the natives table, opens its record, runs the handler, then closes the
// record with what the game answered. An unknown hash or a wrong argument count is a violation
// answered with zeros, without running a handler.
std::uint64_t* nativeCall() {
    const sim::HostCodeScope hostSide;
    sim::Host& h = host();
    // Cleared on each call so that no answer of an earlier native shows through. The plug-in gets
    // a pointer to this same array, so it must read an answer before its next call.
    std::fill(std::begin(h.results), std::end(h.results), 0);
    // Recorded only; the call itself still goes ahead.
    if (h.started && !h.ended && !sim::onScriptThread()) {
        sim::addViolation("a native was called from outside the script while the script runs");
    }
    const sim::NativeRow* row = sim::findNative(h.callHash);
    if (row == nullptr) {
        sim::addViolation("native " + sim::hexText(h.callHash, 16) +
                          " is not in the simulator's natives table: check the hash, or add its line to "
                          "src/host/nativeList.h and its handler in sim/world (docs/architecture.md)");
        return h.results;
    }
    const std::size_t expected = sim::fixedArgCount(*row);
    const std::size_t got = h.callArgs.size();
    // A fixed native takes exactly its count, a variadic one that count or more: with 2 expected,
    // 3 pass only if it is variadic and 1 never does. The loops below index the arguments up to
    // the expected count and rely on this.
    if (got != expected && !(sim::isVariadic(*row) && got >= expected)) {
        sim::addViolation("native " + std::string(row->wrapper) + " (" + row->gameName + ") takes " +
                          std::to_string(expected) + (sim::isVariadic(*row) ? " or more" : "") + " arguments but got " +
                          std::to_string(got) + ": check the wrapper's argument list against data/natives-ref.tsv");
        return h.results;
    }
    sim::Trace& trace = sim::trace();
    if (trace.enabled) {
        sim::TraceRecord record = sim::nativeRecord(*row);
        record.frame = h.frame;
        record.tick = h.tick;
        record.args = h.callArgs;
        record.texts.resize(got);
        for (std::size_t i = 0; i < got; ++i) {
            // A text, or one of the texts past a variadic native's fixed arguments.
            if ((i >= expected || row->argTypes[i] == 's') && h.callArgs[i] != 0) {
                record.texts[i] = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(h.callArgs[i]));
            }
        }
        trace.openNative(std::move(record));
    }
    sim::NativeContext context{h.world, h.callArgs.data(), got, h.results, row->wrapper};
    row->handler(context);
    // Comes after the handler and before the out-pointers are read, so the record holds the same
    // padding the plug-in sees.
    if (h.world.faults.junkPadding) sim::padWithJunk(*row, h.callArgs.data(), h.results, sim::resultSlotCount);
    // What the game left in each out-pointer, for the record.
    std::vector<std::vector<std::uint64_t>> outs;
    for (std::size_t i = 0; trace.enabled && i < expected; ++i) {
        const std::size_t slots = sim::outSlotCount(row->argTypes[i]);
        // Arguments that are no out-pointer, and null ones, add no entry, so outs can be shorter
        // than the argument list.
        if (slots == 0 || h.callArgs[i] == 0) continue;
        const auto* filled = reinterpret_cast<const std::uint64_t*>(static_cast<std::uintptr_t>(h.callArgs[i]));
        outs.emplace_back(filled, filled + slots);
    }
    // Reached with recording off as well; outs is then empty.
    trace.closeNative(h.results, 3, std::move(outs));
    return h.results;
}

std::uint64_t* getGlobalPtr(int index) {
    const sim::HostCodeScope hostSide;
    return sim::globalSlots(host().world, index);
}

int worldGetAllPeds(int* handles, int capacity) {
    const sim::HostCodeScope hostSide;
    const int count = sim::listPeds(host().world, handles, capacity);
    // The event's text is built only while recording, which spares other runs the string work.
    if (sim::trace().enabled) {
        sim::traceEvent(sim::Event::worldGetAllPeds,
                        "the host listed " + std::to_string(count) + " peds for a capacity of " +
                            std::to_string(capacity),
                        {static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(capacity)});
    }
    return count;
}

}  // extern "C"
