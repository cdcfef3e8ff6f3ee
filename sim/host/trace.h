// What the simulated host saw: one record per native call and per event, kept in memory for the
// tests and written out as JSON lines.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

struct TraceRecord {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    std::string kind;  // "native" or "event"
    std::string name;  // the wrapper's name for a native, the event's name otherwise
    std::uint64_t hash = 0;
    std::vector<std::uint64_t> args;   // raw argument slots as pushed
    std::vector<std::string> texts;    // for text arguments, the text at call time; else empty
    std::vector<std::uint64_t> result; // the first three result slots
    std::string detail;                // an event's description in plain words

    std::int32_t argInt(std::size_t index) const { return static_cast<std::int32_t>(args.at(index)); }
    std::uint32_t argUnsigned(std::size_t index) const { return static_cast<std::uint32_t>(args.at(index)); }
    float argFloat(std::size_t index) const;
    const std::string& argText(std::size_t index) const { return texts.at(index); }
};

struct Trace {
    bool enabled = true;
    std::vector<TraceRecord> records;

    std::vector<const TraceRecord*> named(const std::string& name) const;
    std::size_t count(const std::string& name) const;
    // The names of the native calls in order, for sequence checks.
    std::vector<std::string> nativeNames() const;
};

void writeTraceJson(const Trace& trace, std::ostream& out);

}  // namespace sim
