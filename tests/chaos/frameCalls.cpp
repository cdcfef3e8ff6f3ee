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
        if (record.kind != "native") {
            calls.globalPtr = calls.globalPtr || record.name == "globalPtr";
            continue;
        }
        ++calls.natives;
        if (calls.first == nullptr) {
            calls.first = &record;
        }
        calls.last = &record;
        if (afterPostSwitch && record.name == "entityModel") {
            calls.verification = &record;
        }
        afterPostSwitch = record.name == "postSwitchIn" || record.name == "postSwitchOut";
        if (record.name == "drawText") {
            ++calls.drawText;
        } else if (record.name == "playerIsInvincible") {
            ++calls.invincibleQueries;
        } else if (record.name == "drawOrangeLight") {
            ++calls.lights;
        } else if (record.name == "fadeOutScreen") {
            ++calls.sequenceStarts;
        }
    }
    return calls;
}

}  // namespace chaos
