// Converting a trace's entries into the simulator's trace records.
#include "sim/replay/traceRecords.h"

#include "sim/natives/nativeTable.h"
#include "sim/record/printableText.h"

namespace sim::replay {

using traceFormat::Tag;

// Returns true only when the entry became a record. A tick entry just moves tick_ on, and tags
// without a case are skipped; both leave out as it was. Entries must come in recorded order, since
// later records take their tick from tick_. The numbers and texts are indexed without a size
// check, so an entry must carry what its tag uses: three texts for a profile write, for example.
bool TraceRecordMaker::make(const TraceEntry& entry, TraceRecord& out) {
    const std::vector<std::int64_t>& n = entry.numbers;
    const std::vector<std::string>& texts = entry.texts;
    // An event of the simulator's, at the last tick the plug-in was answered.
    const auto event = [&](Event kind, std::string detail, std::vector<std::uint64_t> args = {},
                           std::vector<std::string> eventTexts = {}) {
        // Assigning a whole new record clears whatever an earlier entry left in out, which the
        // caller reuses.
        out = TraceRecord{.frame = entry.frame,
                          .tick = tick_,
                          .kind = RecordKind::event,
                          .event = kind,
                          .args = std::move(args),
                          .texts = std::move(eventTexts),
                          .detail = std::move(detail)};
        return true;
    };
    // Keeps the low 32 bits without sign extension: -1 becomes 4294967295, not a full 64-bit
    // pattern of ones.
    const auto low = [&n](std::size_t i) { return std::uint64_t{static_cast<std::uint32_t>(n[i])}; };
    switch (entry.tag) {
        case Tag::tick: tick_ = static_cast<std::uint32_t>(n[0]); return false;
        case Tag::native:
        case Tag::unknownNative: {
            const NativeRow* row = findNative(entry.hash);
            out = row != nullptr ? nativeRecord(*row) : TraceRecord{};
            out.frame = entry.frame;
            out.tick = tick_;
            out.kind = RecordKind::native;
            out.hash = entry.hash;
            for (const TraceEntry::Argument& argument : entry.arguments) {
                // A text that is present is given as 1, with its content at the same index in
                // texts; every argument pushes to both lists to keep them aligned.
                out.args.push_back(argument.kind == 's' && !argument.textNull ? 1 : argument.value);
                out.texts.push_back(argument.kind == 's' ? argument.text : std::string());
            }
            out.result = entry.results;
            // Always three slots: a lone result 7 becomes 7, 0, 0, and anything past the third is
            // dropped.
            out.result.resize(3);
            // What the game left in each out-pointer, in order, as the simulator's records hold it.
            out.outs = entry.outContents;
            return true;
        }
        case Tag::scriptStart: return event(Event::scriptStarted, "the host starts the script");
        case Tag::wait:
            return event(Event::wait, "the script waits " + std::to_string(n[0]) + " ms",
                         {static_cast<std::uint64_t>(n[0])});
        case Tag::global: return event(Event::globalPtr, "getGlobalPtr(" + std::to_string(n[0]) + ")", {low(0)});
        case Tag::peds:
            // The entry holds capacity then count; the arguments go out the other way round, count
            // first.
            return event(Event::worldGetAllPeds,
                         "the host listed " + std::to_string(n[1]) + " peds for a capacity of " + std::to_string(n[0]),
                         {low(1), low(0)});
        case Tag::profileRead:
            return event(Event::profileRead, "read " + texts[0] + "/" + texts[1], {low(0), low(1)},
                         {texts[0], texts[1]});
        case Tag::profileWrite:
            return event(Event::profileWrite, "write " + texts[0] + "/" + texts[1] + "=" + texts[2], {},
                         {texts[0], texts[1], texts[2]});
        case Tag::fileStatus:
            return event(Event::fileStatus, "status of " + texts[0] + ": " + std::to_string(n[0]), {low(0)},
                         {texts[0]});
        case Tag::keyMessage: {
            const bool up = n[6] != 0;
            std::vector<std::uint64_t> args{static_cast<std::uint64_t>(n[0])};
            if (!up) args.push_back(0);  // whether it repeats is not in a message
            // Must run before the tick is replaced below, because it rewrites all of out, tick
            // included.
            event(up ? Event::keyUp : Event::keyDown,
                  "key " + hexText(static_cast<std::uint64_t>(n[0]), 2).substr(2) + (up ? " up" : " down"),
                  std::move(args));
            // A message's own tick is the stamp the handler took.
            if (n[7] != 0) out.tick = static_cast<std::uint32_t>(n[8]);
            return true;
        }
        default: return false;
    }
}

// The same record is passed to take each time and overwritten by the next, so take must copy or
// move out what it keeps. Frames are handed over as they are read: when this returns false, take
// may already have had the records before the problem.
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
