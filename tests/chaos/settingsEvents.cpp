// Settings-file events: the file the plug-in meets at start-up, files rewritten, emptied, deleted or
// turned into a directory between frames, and the edits an editor makes while the plug-in reads.
#include "sim/host/simHost.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/eventTiming.h"
#include "tests/chaos/runReport.h"
#include "tests/chaos/settingsTexts.h"

namespace chaos {

void writeSettings(RunState& run, const std::string& text) {
    run.target.writeSettings(text);
    note(run, "settings file rewritten " + shown(text));
}

void startingSettings(RunState& run) {
    Random& random = run.random;
    switch (random.below(10)) {
        case 0: writeSettings(run, randomValidSettings(random)); break;
        case 1: writeSettings(run, randomGarbage(random)); break;
        case 2:
            run.target.settingsDirectory();
            note(run, "the settings file is a directory");
            break;
        case 3:
            if (random.chance(100'000)) {
                const bool failed = run.target.failSettingsStatus(random.pick<std::uint32_t>({5, 32}));
                note(run, failed ? "the settings file's status query fails at start-up"
                                 : "(a failing status query at start-up: not on this target)");
            }
            break;
        default: break;  // no file: the plug-in writes its defaults
    }
}

void settingsEvents(RunState& run) {
    Random& random = run.random;
    if (random.chance(2000)) {
        writeSettings(run, randomValidSettings(random));
    }
    if (random.chance(500)) {
        writeSettings(run, randomGarbage(random));
    }
    if (random.chance(500)) {
        run.target.removeSettings();
        note(run, "settings file deleted");
    }
    if (random.chance(300)) {
        run.target.removeSettings();
        run.target.settingsDirectory();
        note(run, "settings file replaced by a directory");
    }
    if (random.chance(300)) {
        writeSettings(run, "");
    }
    if (random.chance(1000)) {
        writeSettings(run, defaultSettingsText());
    }
}

// The edits an editor or a player makes while the plug-in reads the file, each step at a
// moment of its own: between frames, at a frame's start, or between two reads of one frame.
void editEvents(RunState& run) {
    Random& random = run.random;
    Target& target = run.target;
    if (random.chance(1500)) {
        const std::string text = randomSettings(random);
        atSomeMoment(
            run, [&run, text] { writeSettings(run, text); }, 1);
    }
    if (random.chance(800)) {
        const std::string text = randomSettings(random);
        target.truncateSettings();
        note(run, "settings file truncated");
        atSomeMoment(
            run, [&run, text] { writeSettings(run, text); }, 1 + random.below(3));
    }
    if (random.chance(800)) {
        const std::string text = randomSettings(random);
        atSomeMoment(
            run,
            [&run, text] {
                run.target.replaceSettingsByRename(text);
                note(run, "settings file replaced by rename " + shown(text));
            },
            1);
    }
    if (random.chance(600)) {
        const std::string text = randomSettings(random);
        target.removeSettings();
        note(run, "settings file briefly deleted");
        atSomeMoment(
            run, [&run, text] { writeSettings(run, text); }, 1 + random.below(4));
    }
    if (random.chance(400)) {
        const std::string text = randomSettings(random);
        target.removeSettings();
        target.settingsDirectory();
        note(run, "settings file briefly replaced by a directory");
        atSomeMoment(
            run,
            [&run, text] {
                run.target.removeSettings();
                writeSettings(run, text);
            },
            1 + random.below(4));
    }
    if (random.chance(800)) {
        // Half of the new text now, the rest a moment later, as a slow writer leaves it.
        const std::string text = randomValidSettings(random);
        const std::string part = text.substr(0, random.below(static_cast<std::uint32_t>(text.size()) + 1));
        writeSettings(run, part);
        atSomeMoment(
            run, [&run, text] { writeSettings(run, text); }, 1);
    }
    if (random.chance(1000)) {
        // A frame's reads meet files of different sizes: the next frame rewrites it mid-turn.
        const std::string text = randomSettings(random);
        midFrame(run, [&run, text] { writeSettings(run, text); });
        note(run, "the file will change size in the middle of the next frame");
    }
    if (random.chance(300)) {
        if (target.lockSettings(true)) {
            const std::uint64_t frames = 1 + random.below(40);
            note(run, "another process holds the settings file open, sharing nothing, for " + std::to_string(frames) +
                          " frames");
            later(run, frames, [&run] {
                run.target.lockSettings(false);
                note(run, "the other process lets the settings file go");
            });
        }
    }
}

}  // namespace chaos
