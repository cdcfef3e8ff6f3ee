// `cinderhoof-sim replay TRACE`, `record` and `convert`: the native build of the plug-in played on a
// diagnostic trace's recorded answers, a trace made natively from a scenario's run, and a trace as
// the simulator's JSON lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

int replayCommand(const std::vector<std::string>& args);

// `convert TRACE OUT.jsonl`: the story `report` tells of a trace, as the JSON lines `run --trace` writes.
int convertCommand(const std::vector<std::string>& args);

// `record FILE TRACE [--dll PATH]`: turns the recorder on for the run of FILE that follows and leaves
// the arguments of that run (FILE and the run's own options) in args; an exit code when the command
// line is wrong.
std::optional<int> startRecording(std::vector<std::string>& args);

}  // namespace sim
