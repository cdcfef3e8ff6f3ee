// Benchmarks here report ratios measured in one run, never a bare time as a pass mark. Each case
// times blocks of the measured work and of its reference in turn, so that whatever else the shared
// machine is doing weighs on both alike, and keeps the median of the per-round ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct RatioRow {
    std::string label;  // what the row measures
    std::string name;   // benchmark name of the case
    double goal;        // the ratio the row should stay under; 0 for a row shown for comparison only
};

// Runs `block` calls of measured and of reference per round, alternating which goes first, and
// reports the median ratio as the counter "ratio" (and each side's time per call in ns).
template <typename Measured, typename Reference>
void measureRatio(benchmark::State& state, int block, Measured measured, Reference reference) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    double measuredTotal = 0;
    double referenceTotal = 0;
    bool measuredFirst = true;
    auto timeBlock = [block](auto& work) {
        const auto start = Clock::now();
        for (int i = 0; i < block; ++i) {
            work();
        }
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        if (measuredFirst) {
            a = timeBlock(measured);
            b = timeBlock(reference);
        } else {
            b = timeBlock(reference);
            a = timeBlock(measured);
        }
        measuredFirst = !measuredFirst;
        measuredTotal += a;
        referenceTotal += b;
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    const double calls = static_cast<double>(state.iterations()) * block;
    state.counters["measured_ns"] = measuredTotal / calls;
    state.counters["reference_ns"] = referenceTotal / calls;
}

// Keeps each case's ratio counter (the median over repetitions when there are several).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const auto ratio = run.counters.find("ratio");
            if (ratio == run.counters.end()) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                ratios_.try_emplace(name, ratio->second.value);
            } else if (run.aggregate_name == "median") {
                ratios_[name] = ratio->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool printTable(const std::vector<RatioRow>& rows) const {
        bool allMet = true;
        std::printf("\n| measure | ratio | goal |\n|---|---|---|\n");
        for (const RatioRow& row : rows) {
            const auto found = ratios_.find(row.name);
            if (found == ratios_.end()) {
                if (row.goal == 0) {
                    std::printf("| %s | not measured | none set |\n", row.label.c_str());
                    continue;
                }
                std::printf("| %s | not measured | at most %.2f |\n", row.label.c_str(), row.goal);
                allMet = false;
                continue;
            }
            if (row.goal == 0) {
                std::printf("| %s | %.3f | none set |\n", row.label.c_str(), found->second);
                continue;
            }
            const bool met = found->second <= row.goal;
            allMet = allMet && met;
            std::printf("| %s | %.3f | at most %.2f%s |\n", row.label.c_str(), found->second, row.goal,
                        met ? "" : " (missed)");
        }
        std::fflush(stdout);
        return allMet;
    }

private:
    std::map<std::string, double> ratios_;
};

inline int runRatioBenchmarks(int argc, char** argv, const std::vector<RatioRow>& rows) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printTable(rows);
    return 0;
}
