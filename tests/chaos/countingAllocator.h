// The chaos binary's own operator new and delete: they count every live allocation in the process
// and, apart, the ones the plug-in's own code makes on the script thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chaos {

// Allocations made and not yet freed, by anyone in the process.
std::int64_t liveAllocations();
std::int64_t liveBytes();

// Allocations made by the plug-in's own code (on the script thread, outside every host function)
// since the last reset, and the size of the first of them.
std::uint64_t pluginAllocations();
std::size_t firstPluginAllocationSize();
void resetPluginAllocations();

}  // namespace chaos
