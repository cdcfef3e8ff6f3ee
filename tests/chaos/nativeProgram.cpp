// The native chaos program: the plug-in linked into the simulator, its allocations counted by the
// chaos binary's own operator new and delete.
#include <cstdio>
#include <cstdlib>

#include "tests/chaos/chaosProgram.h"
#include "tests/chaos/nativeTarget.h"

namespace chaos {

const char* const buildArgument = "";

std::string prepareTarget(const std::string&, std::uint64_t, std::uint64_t) { return {}; }

Target& target() { return nativeTarget(); }

std::string replayCommand(const std::string& program, const std::string&) { return program; }

void endProgram(int code) {
    std::fflush(stdout);
    std::exit(code);
}

}  // namespace chaos
