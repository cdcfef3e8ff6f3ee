// `cinderhoof-sim replay TRACE`, `record` and `convert`: the native build of the plug-in played on a
// diagnostic trace's recorded answers, a trace made natively from a scenario's run, and a trace as
// the simulator's JSON lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sim/cli/commandLine.h"

namespace sim {

const CommandSpec& replaySpec();
int replayCommand(const std::vector<std::string>& args);

// `convert TRACE OUT.jsonl`: the story `report` tells of a trace, as the JSON lines `run --trace` writes.
const CommandSpec& convertSpec();
int convertCommand(const std::vector<std::string>& args);

// `record FILE TRACE [--dll PATH]`: turns the recorder on for the run that follows, writing the trace
// to `tracePath`, which opens with the SHA-256 of `dllPath` (cinderhoof-sim itself when empty).
// False after saying why on err.
bool startRecording(const std::string& tracePath, const std::string& dllPath, std::ostream& err);
// After that run: the recorder off again.
void stopRecording();

}  // namespace sim
