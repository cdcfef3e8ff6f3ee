// What the simulated host saw: one record per native call and per event. Records go to the sinks
// that are attached (a story file, a call log, a timeline) as they happen, and are kept in memory
// for the tests unless the run asks otherwise. Their JSON-lines form is the story file's
// (sim/report/storyFile.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/record/recordKinds.h"

namespace sim {

// Every field has its initialiser, so that a record is made with designated initialisers.
struct TraceRecord {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    RecordKind kind = RecordKind::event;
    Native native = Native::playerPed;   // a native's row; meaningless for an event
    Event event = Event::scriptStarted;  // an event's kind; meaningless for a native
    std::uint64_t hash = 0;
    // For a native: the wrapper's and the game's names and the natives table's argument letters
    // (static strings), for the written forms of the record only.
    const char* wrapperName = nullptr;
    const char* gameName = nullptr;
    const char* argTypes = nullptr;
    // A native's raw argument slots as pushed; an event's numbers (see Event for what each holds).
    std::vector<std::uint64_t> args{};
    std::vector<std::string> texts{};     // for text arguments, the text at call time; else empty
    std::vector<std::uint64_t> result{};  // the first three result slots
    // For each out-pointer argument that is not null, in order: the slots it points to after the
    // call (one for p, three for v), so that a reader knows what the game answered through it.
    std::vector<std::vector<std::uint64_t>> outs{};
    std::string detail{};  // an event's description in plain words

    bool is(Native which) const { return kind == RecordKind::native && native == which; }
    bool is(Event which) const { return kind == RecordKind::event && event == which; }
    // The wrapper's name for a native, the event's name otherwise: for writing, not for comparing.
    const char* name() const;

    std::int32_t argInt(std::size_t index) const { return static_cast<std::int32_t>(args.at(index)); }
    std::uint32_t argUnsigned(std::size_t index) const { return static_cast<std::uint32_t>(args.at(index)); }
    float argFloat(std::size_t index) const;
    // A result slot as the game's 32-bit types read it (an integer, a boolean, a handle, a hash, a
    // float): its low half, whatever the game left in the high half; 0 for a slot the record lacks.
    // Only a literal text's pointer fills its slot whole.
    std::uint32_t resultUnsigned(std::size_t index) const {
        return index < result.size() ? static_cast<std::uint32_t>(result[index]) : 0;
    }
    std::int32_t resultInt(std::size_t index) const { return static_cast<std::int32_t>(resultUnsigned(index)); }
    float resultFloat(std::size_t index) const;
    // What the game left in slot `slot` of the pointer-th out-pointer, read likewise.
    std::uint32_t outUnsigned(std::size_t pointer, std::size_t slot) const {
        return pointer < outs.size() && slot < outs[pointer].size() ? static_cast<std::uint32_t>(outs[pointer][slot])
                                                                    : 0;
    }
    float outFloat(std::size_t pointer, std::size_t slot) const;
};

// Receives every record of the trace in order, once it is complete (a native with its result).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void record(const TraceRecord& record) = 0;
};

struct Trace {
    bool enabled = true;
    // False for long runs: records then reach the sinks only and memory stays flat.
    bool keepRecords = true;
    std::vector<TraceRecord> records;
    std::vector<TraceSink*> sinks;

    // Adds a complete record. While a native call is open, records wait behind it.
    void add(TraceRecord record);
    // A native call's record is complete only once its handler has filled the result; events the
    // handler adds meanwhile come after it.
    void openNative(TraceRecord record);
    void closeNative(const std::uint64_t* result, std::size_t count, std::vector<std::vector<std::uint64_t>> outs);

private:
    void deliver(TraceRecord&& record);
    bool nativeOpen_ = false;
    std::vector<TraceRecord> waiting_;
};

}  // namespace sim
