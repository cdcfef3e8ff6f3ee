// The statements that press and release keys: `press`, `release` and `tap`, read and played.
#include "sim/host/simHost.h"
#include "sim/scenario/scenarioKeys.h"
#include "sim/scenario/scenarioStatement.h"

namespace sim {
namespace {

unsigned long readKey(Cursor& in) {
    const std::string name = in.word("a key (ctrl, g, f5, lmb, or a code like 0x47 or 71)");
    const std::optional<unsigned long> code = keyCodeOfName(name);
    if (!code) {
        std::string named;
        for (const std::string_view key : keyNames()) named += (named.empty() ? "" : ", ") + std::string(key);
        in.error("unknown key '" + name + "': expected a letter, a digit, f1 to f12, " + named +
                 ", or a virtual-key code below 256 in hex (0x47) or in decimal with at least two digits (71, 07)" +
                 nearestWordHint(name, keyNames()));
    }
    return *code;
}

// A held key repeats its down message as Windows does, unless `no-repeat`.
void readPress(Line& line) {
    const unsigned long key = readKey(line.in);
    const bool autoRepeat = !line.in.accept("no-repeat");
    line.add({autoRepeat ? "" : "the key does not repeat while held",
              [key, autoRepeat](ScenarioRun&) { pressKey(key, autoRepeat); }});
}

void readRelease(Line& line) {
    const unsigned long key = readKey(line.in);
    line.add({"", [key](ScenarioRun&) { releaseKey(key); }});
}

// Released in the next frame, which the plug-in sees as a quick tap.
void readTap(Line& line) {
    const unsigned long key = readKey(line.in);
    line.add({"", [key](ScenarioRun&) {
                  pressKey(key);
                  atFrame(hostFrame() + 1, [key] { releaseKey(key); });
              }});
}

constexpr StatementRow rows[] = {
    {"press", false, false, readPress},
    {"release", false, false, readRelease},
    {"tap", false, false, readTap},
};

}  // namespace

std::span<const StatementRow> keyStatements() { return rows; }

}  // namespace sim
