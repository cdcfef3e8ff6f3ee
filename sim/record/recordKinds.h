// What a record of the trace is: a native call, known by its row in the natives table, or one of
// the host's, world's and platform's events. Readers compare these, never names: a misspelt
// enumerator does not compile, where a misspelt name would silently never match.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "host/natives.h"

namespace sim {

enum class RecordKind : std::uint8_t { native, event };

// The plug-in's own enumeration, one per line of nativeList.h in its order, which is also the
// natives table's.
using ::Native;

// One per line of eventList.h, which says what each carries.
enum class Event : std::uint8_t {
#define EVENT(name, args, texts) name,
#include "sim/record/eventList.h"
#undef EVENT
};

// The name a record is written with in the trace's JSON lines and the call logs.
const char* eventName(Event event);

// A native or an event by its name, as a failed test shows it.
std::ostream& operator<<(std::ostream& out, Event event);

}  // namespace sim

std::ostream& operator<<(std::ostream& out, Native native);
