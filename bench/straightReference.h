// The straight-line references of the transformed frame: each recorded frame's calls written out in
// order (generated at build time by cinderhoof_recorded_frame_bench --emit-reference), the limit the
// plug-in's frame is held to.
#pragma once

#include <cstdint>

#include "host/scriptHost.h"
#include "platform/platform.h"

using StraightFrame = void (*)();

// The reference generated for the frame of `peds` counting peds, camera ahead or turned; null when
// none was generated for it.
StraightFrame straightReference(int peds, bool turned);

// Where the generated calls point: the ped list's buffer, and out-pointers' slots.
extern int straightPeds[1024];
extern std::uint64_t straightScratch[16][8];

inline std::uint64_t textSlot(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }
inline std::uint64_t scratchSlot(int index) { return reinterpret_cast<std::uintptr_t>(straightScratch[index]); }
