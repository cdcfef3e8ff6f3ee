// `cinderhoof-sim replay TRACE` and `cinderhoof-sim record`: the native build of the plug-in played
// on a diagnostic trace's recorded answers, and a trace made natively from a scenario's run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

int replayCommand(const std::vector<std::string>& args);

// `record FILE TRACE [--dll PATH]`: turns the recorder on for the run of FILE that follows and leaves
// the arguments of that run (FILE and the run's own options) in args; an exit code when the command
// line is wrong.
std::optional<int> startRecording(std::vector<std::string>& args);

}  // namespace sim
