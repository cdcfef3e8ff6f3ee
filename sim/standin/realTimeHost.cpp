// The real-time clock of the stand-in host.
#include "sim/standin/realTimeHost.h"

#include <windows.h>

namespace sim {
namespace {
std::uint32_t realTick() { return GetTickCount(); }
void realSleep(std::uint32_t ms) { Sleep(ms); }
}  // namespace

HostConfig realTimeConfig(std::uint32_t frameMs) {
    HostConfig config;
    config.frameMs = frameMs;
    config.realTickSource = realTick;
    config.realSleep = realSleep;
    config.unwindOnUnregister = false;
    return config;
}

}  // namespace sim
