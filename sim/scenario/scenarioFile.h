// Reading scenario files: the text of a modder's script into the statements a run plays (see
// scenario.h), with errors that name the file, the line and what was expected there.
#pragma once

#include <string>
#include <vector>

#include "sim/scenario/scenario.h"
#include "sim/scenario/scenarioError.h"

namespace sim {

// Reads a scenario from its text; fileName only labels the errors. Throws ScenarioError.
Scenario parseScenario(const std::string& text, const std::string& fileName);
Scenario loadScenarioFile(const std::string& path);

// The word that starts each statement's line, and "expect WORD" for each expectation, as the
// reader's table holds them.
std::vector<std::string> statementForms();

}  // namespace sim
