// The plug-in's rules that its calls alone can show broken, checked record by record on any trace: a
// run's, or a game's recorded by the diagnostic DLL. Each rule is a row of one table (its id, its
// words, its check), which `report --rules` lists; each break is told with its rule and frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/calls/pluginCalls.h"
#include "sim/record/trace.h"

namespace sim {

// What the rules remember from one record to the next.
struct RuleWatch {
    std::optional<std::uint32_t> lastSpitAttempt;  // the tick of the last spit's aim ray
    bool spitRayHit = false;                       // a spit's ray hit, and no bullet used it yet
    bool fadedOut = false;                         // a fade-out called, and no fade-in since
    bool waitedSinceFadeOut = false;               // the script waited after the fade-out
};

// A rule: the id the docs, the tests and `report --rules` name it by, its words, and its check of one
// record as the one reading of the calls took it (the deed), keeping what it needs in the watch: what
// the calls showed when the record breaks the rule, else nothing.
struct Rule {
    const char* id;
    const char* words;
    std::optional<std::string> (*check)(RuleWatch& watch, const TraceRecord& record, const PluginDeed& deed);
};

// Every rule, in the order `report --rules` lists them.
std::span<const Rule> rules();

struct RuleBreak {
    std::uint64_t frame = 0;
    const Rule* rule = nullptr;
    std::string what;  // what the calls showed
};

class RuleChecks : public TraceSink {
public:
    void record(const TraceRecord& record) override;
    const std::vector<RuleBreak>& breaks() const { return breaks_; }

private:
    PluginCalls calls_;
    RuleWatch watch_;
    std::vector<RuleBreak> breaks_;
};

}  // namespace sim
