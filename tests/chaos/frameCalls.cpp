// Summing up a frame's trace records.
#include "tests/chaos/frameCalls.h"

#include "sim/record/runRecord.h"

namespace chaos {

FrameCalls frameCalls(std::size_t frameStart) {
    FrameCalls calls;
    const auto& records = sim::trace().records;
    bool afterPostSwitch = false;
    for (std::size_t i = frameStart; i < records.size(); ++i) {
        const sim::TraceRecord& record = records[i];
        if (record.kind != sim::RecordKind::native) {
            calls.globalPtr = calls.globalPtr || record.is(sim::Event::globalPtr);
            continue;
        }
        ++calls.natives;
        if (calls.first == nullptr) {
            calls.first = &record;
        }
        calls.last = &record;
        if (afterPostSwitch && record.is(sim::Native::entityModel)) {
            calls.verification = &record;
        }
        afterPostSwitch = record.is(sim::Native::postSwitchIn) || record.is(sim::Native::postSwitchOut);
        if (record.is(sim::Native::drawText)) {
            ++calls.drawText;
        } else if (record.is(sim::Native::playerIsInvincible)) {
            ++calls.invincibleQueries;
        } else if (record.is(sim::Native::drawOrangeLight)) {
            ++calls.lights;
        } else if (record.is(sim::Native::fadeOutScreen)) {
            ++calls.sequenceStarts;
        }
    }
    return calls;
}

}  // namespace chaos
