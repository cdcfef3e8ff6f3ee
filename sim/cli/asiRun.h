// `cinderhoof-sim run FILE --asi PATH`: the scenario played on a Cinderhoof.asi built for Windows.
// On Linux the command hands the whole run to the Windows build of cinderhoof-sim under Wine; that
// build loads the DLL next to the stand-in script host.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sim/scenario/scenarioRun.h"

namespace sim {

// Where the run happens elsewhere (Linux: under Wine), checks the DLL, runs it there with the same
// arguments, relaying its output, and returns its exit code: 2 with the reason when the run ended
// without its verdict. Nothing where this build plays the DLL itself.
std::optional<int> playDllElsewhere(const std::vector<std::string>& runArguments, const std::string& asiPath,
                                    std::ostream& err);

// This build plays the DLL: checks it and sets the run's options up. False after saying why not.
bool playDllHere(const std::string& asiPath, const std::string& scenarioPath, RunOptions& options, std::ostream& err);

// The Windows build of cinderhoof-sim that plays the DLL, an input of such a run.
std::string windowsSimulatorPath();

// The exit code of a run on a DLL, returned in the way that build needs.
int endDllRun(int code);

}  // namespace sim
