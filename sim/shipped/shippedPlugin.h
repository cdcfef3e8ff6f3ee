// Playing a scenario on a Cinderhoof.asi built for Windows: the DLL checked, loaded afresh for the
// run next to the stand-in host, its clock, profile and file-status imports redirected to the host.
#pragma once

#include <iosfwd>
#include <string>

#include "sim/scenario/scenarioRun.h"

namespace sim::shipped {

// Checks that the file is a 64-bit DLL whose host imports the stand-in has, and sets the options
// up to play it (its record kept from its calls, as the stripped DLL's state cannot be read).
// False after saying what is wrong on err.
// `beforeEnd` runs whenever the run ends the process itself (a fault, a failed write of the game
// folder, an interrupt) and must be safe in a console handler: the caller's unfinished outputs go.
bool prepare(const std::string& asiPath, const std::string& scenarioPath, RunOptions& options, void (*beforeEnd)(),
             std::ostream& err);

// The process ends here once the run has been told: the stand-in's window thread is never torn
// down, so global destructors must not run.
[[noreturn]] void endProcess(int code);

}  // namespace sim::shipped
