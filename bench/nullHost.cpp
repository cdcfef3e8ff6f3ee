// A script host that does nothing but take the slots, so the invoker's own cost shows.
#include <cstdint>

#include "host/scriptHost.h"

namespace {
std::uint64_t pushed[32];
std::uint64_t count;
std::uint64_t results[4] = {7, 0, 0, 0};
}  // namespace

extern "C" {
void nativeInit(std::uint64_t hash) {
    pushed[0] = hash;
    count = 1;
}
void nativePush64(std::uint64_t slot) { pushed[count++ & 31] = slot; }
std::uint64_t* nativeCall() {
    results[1] = pushed[count - 1];
    return results;
}
}
