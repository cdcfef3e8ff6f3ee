// invokeNative and the same native call written out by hand, as pairs of functions named
// viaInvokerN and byHandN. The arguments come in as parameters, as they do in a wrapper.
#include "tests/codegen/invokerForms.h"

#include <bit>
#include <cstdint>

#include "host/invokeNative.h"

namespace {
constexpr std::uint64_t hash = 0x7D6F58F69DA92530;
}  // namespace

extern "C" {

int viaInvoker0() { return invokeNative<int>(hash); }

int byHand0() {
    nativeInit(hash);
    return static_cast<int>(static_cast<std::uint32_t>(nativeCall()[0]));
}

int viaInvoker3(int ped, float value) { return invokeNative<int>(hash, ped, -1, value); }

int byHand3(int ped, float value) {
    nativeInit(hash);
    nativePush64(static_cast<std::uint32_t>(ped));
    nativePush64(0xFFFFFFFFull);
    nativePush64(std::bit_cast<std::uint32_t>(value));
    return static_cast<int>(static_cast<std::uint32_t>(nativeCall()[0]));
}

// The spit bullet's fourteen arguments.
void viaInvoker14(float x, int ped, float speed) {
    invokeNative(hash, x, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 250, 1, std::uint32_t{0xB8DA7676}, ped, 1, 1, speed, 0);
}

void byHand14(float x, int ped, float speed) {
    nativeInit(hash);
    nativePush64(std::bit_cast<std::uint32_t>(x));
    nativePush64(std::bit_cast<std::uint32_t>(2.0f));
    nativePush64(std::bit_cast<std::uint32_t>(3.0f));
    nativePush64(std::bit_cast<std::uint32_t>(4.0f));
    nativePush64(std::bit_cast<std::uint32_t>(5.0f));
    nativePush64(std::bit_cast<std::uint32_t>(6.0f));
    nativePush64(250);
    nativePush64(1);
    nativePush64(0xB8DA7676u);
    nativePush64(static_cast<std::uint32_t>(ped));
    nativePush64(1);
    nativePush64(1);
    nativePush64(std::bit_cast<std::uint32_t>(speed));
    nativePush64(0);
    nativeCall();
}
}
