// What the one chaos main (chaosMain.cpp) takes from the build it is linked into: the plug-in in
// the simulator (nativeProgram.cpp) or the shipped Cinderhoof.asi under Wine (tests/wine/wineProgram.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "tests/chaos/chaosTarget.h"

namespace chaos {

// The build's own argument before the options, as the usage line names it ("" when it has none).
extern const char* const buildArgument;

// Readies the target for seeds first to last, given the build's own argument; an empty text when it
// is ready, else what is wrong.
std::string prepareTarget(const std::string& argument, std::uint64_t firstSeed, std::uint64_t lastSeed);
Target& target();

// The command that plays one seed again, up to its options, from this program's argv[0].
std::string replayCommand(const std::string& program, const std::string& argument);

// Ends the process with this exit code, flushed.
[[noreturn]] void endProgram(int code);

}  // namespace chaos
