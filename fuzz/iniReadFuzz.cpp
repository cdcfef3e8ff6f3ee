// Fuzzes the settings-file reader: any file text, section and key names and fallback. It must never
// crash, and the fallback may only ever come back as itself, for a value that is missing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/platform/iniFile.h"

namespace {

[[noreturn]] void broken(const char* what, std::uint32_t got, std::uint32_t expected) {
    std::fprintf(stderr, "iniReadInt: %s: got %u, expected %u\n", what, got, expected);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    const auto fallback = input.ConsumeIntegral<std::int32_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::uint32_t value = sim::iniReadInt(text, section, key, fallback);
    // Another fallback changes the answer only when both answers are their fallbacks.
    const std::int32_t otherFallback = fallback ^ 0x5A5A5A5A;
    const std::uint32_t other = sim::iniReadInt(text, section, key, otherFallback);
    if (other != value &&
        (value != static_cast<std::uint32_t>(fallback) || other != static_cast<std::uint32_t>(otherFallback))) {
        broken("the answer depends on the fallback although a value is there", other, value);
    }
    // Names are looked up without their surrounding blanks.
    const std::uint32_t padded = sim::iniReadInt(text, " \t" + section + " ", "\t" + key + "  ", fallback);
    if (padded != value) {
        broken("blanks around the names change the answer", padded, value);
    }
    return 0;
}
