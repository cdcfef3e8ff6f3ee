// The typed invoker against the same calls written out by hand: init, one push per slot, call.
#include <bit>

#include "bench/ratioReporter.h"
#include "host/invokeNative.h"

namespace {

constexpr std::uint64_t hash = 0x7D6F58F69DA92530;
constexpr int block = 4096;

int ped = 1003;
float value = 0.35f;
float x = 1.0f;

void noArguments(benchmark::State& state) {
    measureRatio(
        state, block, [] { benchmark::DoNotOptimize(invokeNative<int>(hash)); },
        [] {
            nativeInit(hash);
            benchmark::DoNotOptimize(static_cast<int>(static_cast<std::uint32_t>(nativeCall()[0])));
        });
}

void threeArguments(benchmark::State& state) {
    measureRatio(
        state, block,
        [] {
            benchmark::DoNotOptimize(ped);
            benchmark::DoNotOptimize(invokeNative<int>(hash, ped, -1, value));
        },
        [] {
            benchmark::DoNotOptimize(ped);
            nativeInit(hash);
            nativePush64(static_cast<std::uint32_t>(ped));
            nativePush64(0xFFFFFFFFull);
            nativePush64(std::bit_cast<std::uint32_t>(value));
            benchmark::DoNotOptimize(static_cast<int>(static_cast<std::uint32_t>(nativeCall()[0])));
        });
}

// The spit bullet's fourteen arguments.
void fourteenArguments(benchmark::State& state) {
    measureRatio(
        state, block,
        [] {
            benchmark::DoNotOptimize(x);
            invokeNative(hash, x, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 250, 1, std::uint32_t{0xB8DA7676}, ped, 1, 1, 20.5f, 0);
        },
        [] {
            benchmark::DoNotOptimize(x);
            nativeInit(hash);
            nativePush64(std::bit_cast<std::uint32_t>(x));
            nativePush64(std::bit_cast<std::uint32_t>(2.0f));
            nativePush64(std::bit_cast<std::uint32_t>(3.0f));
            nativePush64(std::bit_cast<std::uint32_t>(4.0f));
            nativePush64(std::bit_cast<std::uint32_t>(5.0f));
            nativePush64(std::bit_cast<std::uint32_t>(6.0f));
            nativePush64(250);
            nativePush64(1);
            nativePush64(0xB8DA7676u);
            nativePush64(static_cast<std::uint32_t>(ped));
            nativePush64(1);
            nativePush64(1);
            nativePush64(std::bit_cast<std::uint32_t>(20.5f));
            nativePush64(0);
            benchmark::DoNotOptimize(nativeCall());
        });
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
