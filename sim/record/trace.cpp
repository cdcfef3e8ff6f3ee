// The trace's delivery to its sinks and its queries.
#include "sim/record/trace.h"

#include <bit>
#include <iterator>
#include <ostream>

namespace sim {

// Hands records to the sinks and names them for output. Between openNative and closeNative, added
// records wait behind the native's own, because its results are known only at the close; then all
// go out in order, the native first. Outside such a call, add delivers at once.
float TraceRecord::argFloat(std::size_t index) const { return std::bit_cast<float>(argUnsigned(index)); }
float TraceRecord::resultFloat(std::size_t index) const { return std::bit_cast<float>(resultUnsigned(index)); }
float TraceRecord::outFloat(std::size_t pointer, std::size_t slot) const {
    return std::bit_cast<float>(outUnsigned(pointer, slot));
}

const char* TraceRecord::name() const {
    if (kind == RecordKind::event) return eventName(event);
    return wrapperName != nullptr ? wrapperName : "?";
}

const char* eventName(Event event) {
    switch (event) {
#define EVENT(name, args, texts) \
    case Event::name:            \
        return #name;
#include "sim/record/eventList.h"
#undef EVENT
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, Event event) { return out << eventName(event); }

}  // namespace sim

std::ostream& operator<<(std::ostream& out, Native native) {
    const auto place = static_cast<std::size_t>(native);
    // The enumeration follows the table's order, so a native's value is its row; a value past the
    // table prints as its number.
    if (place < std::size(nativeShapes)) {
        return out << nativeShapes[place].wrapper;
    }
    return out << "native #" << place;
}

namespace sim {

void Trace::deliver(TraceRecord&& record) {
    // The sinks come first, since keeping the record moves its contents away.
    for (TraceSink* sink : sinks) {
        sink->record(record);
    }
    if (keepRecords) {
        records.push_back(std::move(record));
    }
}

void Trace::add(TraceRecord record) {
    if (nativeOpen_) {
        waiting_.push_back(std::move(record));
        return;
    }
    deliver(std::move(record));
}

void Trace::openNative(TraceRecord record) {
    // Drops what waited on a call that was never closed. The native must be at the front, where
    // closeNative fills in its results.
    waiting_.clear();
    waiting_.push_back(std::move(record));
    nativeOpen_ = true;
}

void Trace::closeNative(const std::uint64_t* result, std::size_t count, std::vector<std::vector<std::uint64_t>> outs) {
    if (!nativeOpen_) {
        return;
    }
    // Cleared before delivery, so a record that a sink adds is delivered directly instead of
    // growing waiting_ during the loop.
    nativeOpen_ = false;
    waiting_.front().result.assign(result, result + count);
    waiting_.front().outs = std::move(outs);
    for (TraceRecord& record : waiting_) {
        deliver(std::move(record));
    }
    waiting_.clear();
}

}  // namespace sim
