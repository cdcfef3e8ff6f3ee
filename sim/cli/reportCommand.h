// `cinderhoof-sim report TRACE`: a saved trace told again, its timeline and picture, and the
// plug-in's rules checked on its calls.
#pragma once

#include <string>
#include <vector>

#include "sim/cli/commandLine.h"

namespace sim {

const CommandSpec& reportSpec();
int reportCommand(const std::vector<std::string>& args);

}  // namespace sim
