// Whether a file can be the Cinderhoof.asi of `run --asi`, from its bytes alone: the same plain
// reasons on Linux, before the run is handed to Wine, and in the Windows build.
#pragma once

#include <string>

namespace sim {

// Empty when the file is a whole 64-bit Windows DLL; otherwise what is wrong and what to do.
std::string dllProblem(const std::string& path);

}  // namespace sim
