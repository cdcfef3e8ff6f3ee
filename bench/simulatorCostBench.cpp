// The simulator's own cost in a frame, for callgrind to count (tools/bench runs it): the transformed
// plug-in's frames with N peds whose bullets land at the player's feet, the world updated between
// them as the host does, so that the natives table's lookup and the world's handlers can be counted
// at two ped counts and held to the work, which grows with the peds; and the lookup of one row's
// hash alone, so that the first row's and the last row's can be compared.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/scriptMain.h"
#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/platform/simFiles.h"
#include "state/scriptState.h"
#include "tests/support/shootingScene.h"

namespace {

std::uint64_t frame = 0;

// One frame as the host plays it: the world's update, then the plug-in's loop iteration. What the
// world saw (explosions, bullets, ray tests read) is taken by its watcher, as a long scenario run
// takes it every frame, so that the lists do not grow with the run.
void playFrame() {
    sim::World& world = sim::world();
    ++frame;
    sim::updateWorld(world, frame, world.tick);
    runFrame();
    world.explosions.clear();
    world.bullets.clear();
    world.shapeTestAnswers.clear();
}

// The counted frames: tools/bench zeroes callgrind's counts on entering this function, so that the
// set-up and the first frames (which start the flames and fill the lists' first capacity) stay out.
[[gnu::noinline]] void countedSimulatorFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        playFrame();
    }
}

// The native calls of one frame, counted in the simulator's trace; every frame makes the same ones.
std::size_t nativeCallsOfAFrame() {
    sim::Trace& trace = sim::trace();
    trace.records.clear();
    trace.enabled = true;
    playFrame();
    trace.enabled = false;
    std::size_t calls = 0;
    for (const sim::TraceRecord& record : trace.records) {
        calls += record.kind == sim::RecordKind::native ? 1 : 0;
    }
    trace.records.clear();
    return calls;
}

// The lookups tools/bench counts: `calls` of the hash of the row at `index`, each result kept.
[[gnu::noinline]] std::size_t countedLookups(std::size_t index, int calls) {
    const std::uint64_t hash = sim::nativeRows()[index].hash;
    std::size_t found = 0;
    for (int i = 0; i < calls; ++i) {
        const sim::NativeRow* volatile row = sim::findNative(hash);
        found += row != nullptr ? 1u : 0u;
    }
    return found;
}

int usage() {
    std::fprintf(stderr,
                 "usage: cinderhoof_simulator_cost_bench --frames PEDS FRAMES (0 or more peds, 1 or more frames)\n"
                 "       cinderhoof_simulator_cost_bench --lookups first|last CALLS (1 or more calls)\n"
                 "run by tools/bench under callgrind\n");
    return 2;
}

}  // namespace

// `--lookups first|last CALLS`: CALLS lookups of the first or the last row's hash. Fails unless
// every one found its row.
// `--frames PEDS FRAMES`: the scene, a few frames to warm it, one frame traced to count its native
// calls, then FRAMES counted. Prints the native calls a frame; fails if the host saw a violation.
int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[3]) < 1) return usage();
    const std::string mode = argv[1];
    if (mode == "--lookups") {
        const std::string row = argv[2];
        if (row != "first" && row != "last") return usage();
        const int calls = std::atoi(argv[3]);
        const std::size_t found = countedLookups(row == "first" ? 0 : sim::nativeRowCount() - 1, calls);
        std::printf("lookups %d of the %s row's hash, %zu found\n", calls, row.c_str(), found);
        return found == static_cast<std::size_t>(calls) ? 0 : 1;
    }
    if (mode != "--frames" || std::atoi(argv[2]) < 0) return usage();
    setUpShootingScene(std::atoi(argv[2]), true);
    for (int i = 0; i < 3; ++i) {
        playFrame();
    }
    const std::size_t calls = nativeCallsOfAFrame();
    countedSimulatorFrames(std::atoi(argv[3]));
    std::printf("native calls a frame %zu, violations %zu\n", calls, sim::violations().size());
    for (const std::string& violation : sim::violations()) {
        std::fprintf(stderr, "cinderhoof_simulator_cost_bench: %s\n", violation.c_str());
    }
    return sim::violations().empty() ? 0 : 1;
}
