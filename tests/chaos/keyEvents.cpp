// Key events: the toggle combination, spitting, random presses and releases of any key code, and
// raw keyboard messages with odd flags, each at a moment of its own.
#include <climits>
#include <iterator>
#include <utility>

#include "input/settings.h"
#include "sim/host/simHost.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/eventTiming.h"
#include "tests/chaos/runReport.h"

namespace chaos {
namespace {

// Throws keyboard input at the script: toggle combinations, spits, stray presses and releases, and
// raw messages with odd fields. Toggle and spit keys are read from the settings when the event is
// rolled, so they follow edits to the file, while a press and its release share one captured code
// even if the file changes between them. keyDown and keyUp keep heldKeys in step with what they
// send, which lets a random release aim at a key that is down. Raw messages leave heldKeys alone.
std::uint32_t setting(RunState& run, Setting name) {
    const SettingRow& row = settingRow(name);
    return run.target.setting(row.section, row.key, row.defaultValue);
}

unsigned long randomKeyCode(RunState& run) {
    switch (run.random.below(6)) {
        case 0: return run.random.below(255);
        // These codes lie at the edge of a byte or beyond it, up to the largest 32-bit value.
        case 1: return run.random.pick<unsigned long>({255, 256, 0x1FF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF});
        case 2: return setting(run, Setting::spitBullets);
        case 3: return setting(run, Setting::holdKey);
        case 4: return setting(run, Setting::pressKey);
        default:
            // The default keys and their neighbours.
            return run.random.pick<unsigned long>({0x10, static_cast<unsigned long>(defaultHoldKey),
                                                   static_cast<unsigned long>(defaultPressKey),
                                                   static_cast<unsigned long>(defaultSpitKey), 0x01, 0x00});
    }
}

void keyDown(RunState& run, unsigned long key, const char* why) {
    run.heldKeys.insert(key);
    sim::pressKey(key);
    note(run, std::string(why) + ": key " + hex32(key) + " down");
}

// Now, between frames (the stamp is then a whole frame old when the script looks), at the start
// of the next frame (the stamp is as new as the script's own reading), or in the middle of the
// next frame, while the script is between two native calls.
void keyAction(RunState& run, std::function<void()> fn) { atSomeMoment(run, std::move(fn), 1); }

void toggleCombination(RunState& run) {
    const unsigned long hold = setting(run, Setting::holdKey);
    const unsigned long pressed = setting(run, Setting::pressKey);
    const std::uint64_t holdFor = 2 + run.random.below(12);
    // The pressed key comes up before the hold key. holdFor is at least 2, which keeps the bound
    // given to below at 1 or more; with 2, the releases fall at +1 and +2.
    const std::uint64_t releaseAt = 1 + run.random.below(static_cast<std::uint32_t>(holdFor - 1));
    note(run, "toggle combination: hold " + hex32(hold) + " for " + std::to_string(holdFor) + " frames, release " +
                  hex32(pressed) + " at frame +" + std::to_string(releaseAt));
    // The hold key may go down as late as the middle of the next frame while the pressed key goes
    // down at once, so the two can arrive in either order.
    keyAction(run, [&run, hold] { keyDown(run, hold, "toggle"); });
    keyDown(run, pressed, "toggle");
    later(run, releaseAt, [&run, pressed] { keyUp(run, pressed, "toggle"); });
    later(run, holdFor, [&run, hold] { keyUp(run, hold, "toggle"); });
    // Started at frame 100 with holdFor 5, the hold key comes up at 105 and this is 106, so frame
    // 107 is the first that can roll another combination.
    run.toggleBusyUntil = sim::hostFrame() + holdFor + 1;
}

}  // namespace

void keyUp(RunState& run, unsigned long key, const char* why) {
    // Erasing a key that is not held does nothing, so stray releases can come through here too.
    run.heldKeys.erase(key);
    sim::releaseKey(key);
    note(run, std::string(why) + ": key " + hex32(key) + " up");
}

void keyEvents(RunState& run) {
    Random& random = run.random;
    if (sim::hostFrame() > run.toggleBusyUntil && random.chance(8000)) {
        toggleCombination(run);
    }
    if (random.chance(5000)) {
        const unsigned long spit = setting(run, Setting::spitBullets);
        const std::uint64_t frames = 1 + random.below(150);
        keyAction(run, [&run, spit] { keyDown(run, spit, "spit"); });
        // With a delay of 1 the release can fall due before a press set for the middle of that
        // frame, which leaves the key held.
        later(run, frames, [&run, spit] { keyUp(run, spit, "spit"); });
    }
    if (random.chance(5000)) {
        const unsigned long key = randomKeyCode(run);
        keyAction(run, [&run, key] { keyDown(run, key, "random press"); });
        // About one press in eight gets no release of its own and stays in heldKeys until another
        // event lifts it.
        if (random.below(8) != 0) {
            later(run, 1 + random.below(300), [&run, key] { keyUp(run, key, "random release"); });
        }
    }
    if (random.chance(3000)) {
        // The empty check comes first because the pick needs a held key to land on. The key is
        // chosen now, so it may already be up when the action runs.
        const unsigned long key = !run.heldKeys.empty() && random.below(2) == 0
                                      ? *std::next(run.heldKeys.begin(),
                                                   random.below(static_cast<std::uint32_t>(run.heldKeys.size())))
                                      : randomKeyCode(run);
        keyAction(run, [&run, key] { keyUp(run, key, "random release"); });
    }
    if (random.chance(5000)) {
        sim::KeyMessage message;
        message.key = randomKeyCode(run);
        message.repeats = static_cast<unsigned short>(random.below(65536));
        message.scanCode = static_cast<unsigned char>(random.below(256));
        // The yes-or-no fields also get values such as -1, 2 and INT_MIN, which tell a test for
        // nonzero from a comparison with 1.
        message.isExtended = random.pick<int>({0, 1, -1, INT_MAX});
        message.isWithAlt = random.pick<int>({0, 1, -1, INT_MIN, 12345});
        message.wasDownBefore = random.pick<int>({0, 1, -7, INT_MAX});
        message.isUpNow = random.pick<int>({0, 0, 1, 1, -1, 2, INT_MIN});
        // Noted when the message is made, as the moment it is handled may be the window's choice.
        note(run, "raw key message: key " + hex32(message.key) + ", up " + std::to_string(message.isUpNow) +
                      ", flags " + std::to_string(message.isWithAlt) + " " + std::to_string(message.wasDownBefore));
        if (random.below(4) == 0) {
            run.target.postKeyMessage(message);  // whenever the window gets to it
        } else {
            keyAction(run, [message] { sim::sendKeyMessage(message); });
        }
    }
}

}  // namespace chaos
