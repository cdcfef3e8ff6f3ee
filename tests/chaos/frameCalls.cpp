// Summing up a frame's records from the interpreter's deeds.
#include "tests/chaos/frameCalls.h"

namespace chaos {

// Folds one trace record at a time into the frame's totals, so records must arrive in the order
// they were made for first and last to be right. Records other than natives can only set globalPtr
// and do not count as calls.
void addToFrame(FrameCalls& calls, const sim::TraceRecord& record, const sim::PluginDeed& deed) {
    using Kind = sim::PluginDeed::Kind;
    if (record.kind != sim::RecordKind::native) {
        calls.globalPtr = calls.globalPtr || record.is(sim::Event::globalPtr);
        return;
    }
    if (calls.natives++ == 0) calls.first = deed;
    calls.last = deed;
    calls.lastName = record.name();
    calls.counterDraws += deed.kind == Kind::counterDrawn ? 1 : 0;
    calls.invincibleQueries += deed.kind == Kind::invincibilityAsked ? 1 : 0;
    calls.lights += deed.kind == Kind::lightDrawn ? 1 : 0;
    const bool begins = deed.step == sim::SequenceStep::wayInBegins || deed.step == sim::SequenceStep::wayBackBegins;
    calls.sequenceStarts += begins ? 1 : 0;
    // A later check in the same frame replaces an earlier one.
    if (deed.kind == Kind::switchChecked) calls.switchCheck = deed.model;
}

}  // namespace chaos
