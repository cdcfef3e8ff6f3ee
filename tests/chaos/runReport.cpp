// The run's event log and its failure record.
#include "tests/chaos/runReport.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "sim/host/simHost.h"

namespace chaos {
namespace {

// Logs the run's events and records its failure. note puts each line into run.recent, which keeps
// the newest 40, and fail copies that list into the summary, so later notes cannot change the
// report.
constexpr std::size_t recentEventCount = 40;

}  // namespace

void note(RunState& run, const std::string& text) {
    ++run.summary.events;
    std::string line = "frame " + std::to_string(sim::hostFrame()) + ": " + text;
    if (run.options.verbose) {
        std::cout << "  " << line << '\n';
    }
    run.recent.push_back(std::move(line));
    // Checked after the push: the 41st line drives out the first.
    if (run.recent.size() > recentEventCount) {
        run.recent.pop_front();
    }
}

void fail(RunState& run, const std::string& invariant, const std::string& detail) {
    if (run.summary.failure) {
        return;
    }
    RunFailure failure;
    failure.seed = run.options.seed;
    failure.frame = sim::hostFrame();
    failure.tick = sim::hostTick();
    failure.invariant = invariant;
    failure.detail = detail;
    failure.recentEvents.assign(run.recent.begin(), run.recent.end());
    run.summary.failure = std::move(failure);
}

std::string hex32(std::uint64_t value) {
    char text[24];
    // The longest result is 0x, 16 digits and the terminator, 19 characters. Nothing is padded or
    // cut to 32 bits.
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace chaos
