// The process-wide record of the run.
#include "sim/record/runRecord.h"

#include <utility>

namespace sim {
namespace {

// Holds the run's state in one static object, built on first use, that the functions here share.
// setRecordClock stores the stamps, traceEvent copies them into each record it adds, and
// addViolation keeps its own line before reporting through traceEvent.
struct RunRecord {
    Trace trace;
    std::vector<std::string> violations;
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
};

RunRecord& run() {
    static RunRecord instance;
    return instance;
}

}  // namespace

Trace& trace() { return run().trace; }
const std::vector<std::string>& violations() { return run().violations; }

void resetRecord() {
    RunRecord& r = run();
    // The frame and tick stay, so records made before the next setRecordClock carry the old ones.
    r.trace = Trace{};
    r.violations.clear();
}

void setRecordClock(std::uint64_t frame, std::uint32_t tick) {
    run().frame = frame;
    run().tick = tick;
}

void traceEvent(Event event, const std::string& detail, std::vector<std::uint64_t> args,
                std::vector<std::string> texts) {
    RunRecord& r = run();
    if (!r.trace.enabled) {
        return;
    }
    r.trace.add(TraceRecord{.frame = r.frame,
                            .tick = r.tick,
                            .kind = RecordKind::event,
                            .event = event,
                            .args = std::move(args),
                            .texts = std::move(texts),
                            .detail = detail});
}

void addViolation(const std::string& message) {
    RunRecord& r = run();
    // Kept even with the trace off, when traceEvent drops its record. The frame is written in here
    // because this list holds bare strings.
    r.violations.push_back("frame " + std::to_string(r.frame) + ": " + message);
    traceEvent(Event::violation, message);
}

}  // namespace sim
