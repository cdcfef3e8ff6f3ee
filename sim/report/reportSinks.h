// What `report` tells a trace's story to: the timeline's builder, and the rules every record is
// checked against; it keeps the run's end, when the story holds one.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/report/ruleChecks.h"
#include "sim/report/timeline.h"

namespace sim {

class ReportSinks : public StorySink {
public:
    ReportSinks(std::uint32_t frameMs, std::uint64_t frames) : builder(timelineBuilder(frameMs, frames)) {}
    void record(const TraceRecord& record) override {
        builder->record(record);
        rules.record(record);
    }
    void names(const WorldNames& names) override { builder->names(names); }
    void note(const ScenarioNote& note) override { builder->note(note); }
    void settingsEdited(const ScenarioNote& note) override { builder->settingsEdited(note); }
    void frameEnd(const FrameSample& sample) override { builder->frameEnd(sample); }
    void end(const RunResult& outcome) override { run = outcome; }
    std::unique_ptr<TimelineBuilder> builder;
    RuleChecks rules;
    RunResult run;
};

}  // namespace sim
