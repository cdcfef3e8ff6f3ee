// The stand-in host runs on the real clock: Windows' tick count, frames paced with Sleep.
#pragma once

#include "sim/host/simHost.h"

namespace sim {

HostConfig realTimeConfig(std::uint32_t frameMs);

}  // namespace sim
