// What the tests ask of a run's trace: the records of one native or event, how many there are, and
// the natives called in order.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/record/trace.h"

namespace sim {

// The records of a native (Native::x) or of an event (Event::x), in order.
template <class Which>
std::vector<const TraceRecord*> named(const Trace& trace, Which which) {
    std::vector<const TraceRecord*> found;
    for (const TraceRecord& record : trace.records) {
        if (record.is(which)) {
            found.push_back(&record);
        }
    }
    return found;
}

template <class Which>
std::size_t countOf(const Trace& trace, Which which) {
    return named(trace, which).size();
}

// The native calls in order, for sequence checks.
inline std::vector<Native> nativesOf(const Trace& trace) {
    std::vector<Native> found;
    for (const TraceRecord& record : trace.records) {
        if (record.kind == RecordKind::native) {
            found.push_back(record.native);
        }
    }
    return found;
}

}  // namespace sim
