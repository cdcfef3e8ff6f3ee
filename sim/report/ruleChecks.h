// The plug-in's rules that its calls alone can show broken, checked record by record on any trace: a
// run's, or a game's recorded by the diagnostic DLL. Each break is told with its rule and frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/calls/pluginCalls.h"
#include "sim/record/trace.h"

namespace sim {

struct RuleBreak {
    std::uint64_t frame = 0;
    std::string rule;  // the rule, in words
    std::string what;  // what the calls showed
};

class RuleChecks : public TraceSink {
public:
    void record(const TraceRecord& record) override;
    const std::vector<RuleBreak>& breaks() const { return breaks_; }

private:
    void broke(const TraceRecord& record, const char* rule, std::string what);

    PluginCalls calls_;
    std::vector<RuleBreak> breaks_;
    std::optional<std::uint32_t> lastSpitAttempt_;  // the tick of the last spit's aim ray
    bool spitRayOpen_ = false;                      // a spit's ray was cast and its answer not yet read
    bool spitRayHit_ = false;                       // that answer said it hit, and no bullet used it yet
    bool fadedOut_ = false;                         // a fade-out called, and no fade-in since
    bool waitedSinceFadeOut_ = false;               // the script waited after the fade-out
};

}  // namespace sim
