// A scenario's unknown word against the same mistake a quarter as long: reading the line and
// refusing it, with the nearest accepted word looked for, must cost in proportion to the word's
// length, however long a line a file holds.
#include <cstdio>
#include <string>

#include "bench/ratioReporter.h"
#include "sim/scenario/scenarioFile.h"

namespace {

constexpr std::size_t shortWord = 256 * 1024;
constexpr std::size_t sizes = 4;  // the long word is this many times the short one
constexpr double tolerance = 1.2;

const std::string shortLine = std::string(shortWord, 'x') + "\n";
const std::string longLine = std::string(shortWord * sizes, 'x') + "\n";

void refuse(const std::string& text) {
    try {
        benchmark::DoNotOptimize(sim::parseScenario(text, "mine.txt"));
    } catch (const sim::ScenarioError& error) {
        benchmark::DoNotOptimize(error.what());
    }
}

void unknownWord(benchmark::State& state) {
    measureRatio(
        state, 1, [] { refuse(longLine); }, [] { refuse(shortLine); });
}

// Keeps the median ratio of the one case.
class WordReporter : public benchmark::ConsoleReporter {
public:
    double ratio = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("ratio");
            if (found != run.counters.end() && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
                ratio = found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(unknownWord)->Iterations(9)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    WordReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double low = static_cast<double>(sizes) / tolerance;
    const double high = static_cast<double>(sizes) * tolerance;
    const bool met = reporter.ratio >= low && reporter.ratio <= high;
    std::printf("\n| measure | ratio | goal |\n|---|---|---|\n");
    std::printf("| a scenario's unknown word of %zu KB against one of %zu KB: time | %.3f | from %.2f to %.2f "
                "(the sizes' ratio %zu, within %.1f)%s |\n",
                shortWord * sizes / 1024, shortWord / 1024, reporter.ratio, low, high, sizes, tolerance,
                met ? "" : " (missed)");
    return 0;
}
