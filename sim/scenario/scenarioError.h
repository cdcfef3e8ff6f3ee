// The one error a scenario file's mistakes raise, from the word-by-word cursor up to the reader.
#pragma once

#include <stdexcept>

namespace sim {

// A mistake in a scenario file: the message names the file, the line and what was expected there.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace sim
