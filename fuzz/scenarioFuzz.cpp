// Fuzzes the scenario-file parser: any text either parses or is refused with a ScenarioError that
// names the file and the line; nothing else may escape, crash or hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/scenario/scenarioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)sim::parseScenario(text, "fuzz.txt");
    } catch (const sim::ScenarioError& error) {
        if (std::string(error.what()).rfind("fuzz.txt:", 0) != 0) {
            std::fprintf(stderr, "a scenario error that does not name the file and line: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
