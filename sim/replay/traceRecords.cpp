// Converting a trace's entries into the simulator's trace records.
#include "sim/replay/traceRecords.h"

#include <cstdio>

#include "sim/natives/nativeTable.h"

namespace sim::replay {
namespace {

using traceFormat::Tag;

std::string hexKey(std::int64_t key) {
    char text[8];
    std::snprintf(text, sizeof text, "%02llX", static_cast<unsigned long long>(key));
    return text;
}

TraceRecord eventRecord(const TraceEntry& entry, std::uint32_t tick, Event event, std::string detail) {
    TraceRecord record;
    record.frame = entry.frame;
    record.tick = tick;
    record.kind = RecordKind::event;
    record.event = event;
    record.detail = std::move(detail);
    return record;
}

}  // namespace

bool TraceRecordMaker::make(const TraceEntry& entry, TraceRecord& out) {
    std::uint32_t& tick = tick_;
    const std::vector<std::int64_t>& n = entry.numbers;
    bool made = false;
    const auto push = [&out, &made](TraceRecord&& record) {
        out = std::move(record);
        made = true;
    };
    switch (entry.tag) {
        case Tag::tick: tick = static_cast<std::uint32_t>(n[0]); break;
        case Tag::native:
        case Tag::unknownNative: {
            const NativeRow* row = findNative(entry.hash);
            TraceRecord record = row != nullptr ? nativeRecord(*row) : TraceRecord{};
            record.frame = entry.frame;
            record.tick = tick;
            record.kind = RecordKind::native;
            record.hash = entry.hash;
            for (const TraceEntry::Argument& argument : entry.arguments) {
                record.args.push_back(argument.kind == 's' && !argument.textNull ? 1 : argument.value);
                record.texts.push_back(argument.kind == 's' ? argument.text : std::string());
            }
            record.result = entry.results;
            record.result.resize(3);
            // What the game left in each out-pointer, in order, as the simulator's records hold it.
            record.outs = entry.outContents;
            push(std::move(record));
            break;
        }
        case Tag::scriptStart:
            push(eventRecord(entry, tick, Event::scriptStarted, "the host starts the script"));
            break;
        case Tag::wait: {
            TraceRecord record = eventRecord(entry, tick, Event::wait,
                                             "the script waits " + std::to_string(n[0]) + " ms");
            record.args = {static_cast<std::uint64_t>(n[0])};
            push(std::move(record));
            break;
        }
        case Tag::global: {
            TraceRecord record = eventRecord(entry, tick, Event::globalPtr,
                                             "getGlobalPtr(" + std::to_string(n[0]) + ")");
            record.args = {static_cast<std::uint32_t>(n[0])};
            push(std::move(record));
            break;
        }
        case Tag::peds: {
            TraceRecord record = eventRecord(entry, tick, Event::worldGetAllPeds,
                                             "the host listed " + std::to_string(n[1]) + " peds for a capacity of " +
                                                 std::to_string(n[0]));
            record.args = {static_cast<std::uint32_t>(n[1]), static_cast<std::uint32_t>(n[0])};
            push(std::move(record));
            break;
        }
        case Tag::profileRead: {
            TraceRecord record = eventRecord(entry, tick, Event::profileRead,
                                             "read " + entry.texts[0] + "/" + entry.texts[1]);
            record.args = {static_cast<std::uint32_t>(n[0]), static_cast<std::uint32_t>(n[1])};
            record.texts = {entry.texts[0], entry.texts[1]};
            push(std::move(record));
            break;
        }
        case Tag::profileWrite: {
            TraceRecord record = eventRecord(entry, tick, Event::profileWrite,
                                             "write " + entry.texts[0] + "/" + entry.texts[1] + "=" + entry.texts[2]);
            record.texts = {entry.texts[0], entry.texts[1], entry.texts[2]};
            push(std::move(record));
            break;
        }
        case Tag::fileStatus: {
            TraceRecord record = eventRecord(entry, tick, Event::fileStatus,
                                             "status of " + entry.texts[0] + ": " + std::to_string(n[0]));
            record.args = {static_cast<std::uint32_t>(n[0])};
            record.texts = {entry.texts[0]};
            push(std::move(record));
            break;
        }
        case Tag::keyMessage: {
            // A message's own tick is the stamp the handler took.
            const std::uint32_t stamp = n[7] != 0 ? static_cast<std::uint32_t>(n[8]) : tick;
            const bool up = n[6] != 0;
            TraceRecord record = eventRecord(entry, stamp, up ? Event::keyUp : Event::keyDown,
                                             "key " + hexKey(n[0]) + (up ? " up" : " down"));
            record.args = {static_cast<std::uint64_t>(n[0])};
            if (!up) {
                record.args.push_back(0);  // whether it repeats is not in a message
            }
            push(std::move(record));
            break;
        }
        default: break;
    }
    return made;
}

bool eachTraceRecord(const TraceFile& trace, const std::function<void(TraceRecord&)>& take, std::string& problem) {
    TraceFrames frames(trace);
    TraceRecordMaker maker;
    std::vector<TraceEntry> entries;
    TraceRecord record;
    while (frames.next(entries)) {
        for (const TraceEntry& entry : entries) {
            if (maker.make(entry, record)) take(record);
        }
    }
    problem = frames.problem();
    return problem.empty();
}

}  // namespace sim::replay
