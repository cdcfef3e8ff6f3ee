// The layer beneath the recorded seams, reached under the linker's --wrap names: in the diagnostic
// DLL the script host's imports and the Windows platform backend, in the simulator its own host and
// platform. Each build links the plug-in with --wrap for every seam of seamList.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "host/scriptHost.h"
#include "platform/platform.h"

// Every seam has C linkage, so the linker's name is the function's own behind the prefix --wrap
// gives the original.
extern "C" {
#define SEAM(name, form, result, parameters, arguments) result real##form parameters __asm__("__real_" #name);
#include "diagnostic/seamList.h"
}

// The list's shape of each seam is the one the plug-in calls.
#define SEAM(name, form, result, parameters, arguments)                     \
    static_assert(std::is_same_v<decltype(&(name)), decltype(&real##form)>, \
                  #name " in seamList.h differs from its declaration");
#include "diagnostic/seamList.h"
