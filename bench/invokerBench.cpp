// The typed invoker against the same calls written out by hand: init, one push per slot, call.
// Both forms are the functions that the instruction check (tests/codegen) finds identical in the
// shipped build, each a call of its own as a wrapper is, so the loops that time them differ only
// in the function they call.
#include "bench/ratioReporter.h"
#include "tests/codegen/invokerForms.h"

namespace {

constexpr int block = 4096;

int ped = 1003;
float value = 0.35f;
float x = 1.0f;
float speed = 20.5f;

void noArguments(benchmark::State& state) {
    measureRatio(
        state, block, [] { benchmark::DoNotOptimize(viaInvoker0()); }, [] { benchmark::DoNotOptimize(byHand0()); });
}

void threeArguments(benchmark::State& state) {
    measureRatio(
        state, block, [] { benchmark::DoNotOptimize(viaInvoker3(ped, value)); },
        [] { benchmark::DoNotOptimize(byHand3(ped, value)); });
}

// The spit bullet's fourteen arguments.
void fourteenArguments(benchmark::State& state) {
    measureRatio(
        state, block, [] { viaInvoker14(x, ped, speed); }, [] { byHand14(x, ped, speed); });
}

}  // namespace

BENCHMARK(noArguments)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(threeArguments)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(fourteenArguments)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    return runRatioBenchmarks(argc, argv,
                              {
                                  {"invoker, 0 arguments, against hand-written calls", "noArguments", 1.02},
                                  {"invoker, 3 arguments, against hand-written calls", "threeArguments", 1.02},
                                  {"invoker, 14 arguments, against hand-written calls", "fourteenArguments", 1.02},
                              });
}
