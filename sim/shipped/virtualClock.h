// The shipped .asi on the stand-in's virtual clock: loaded with LoadLibrary, its imports of
// GetTickCount and the C run time's time patched in memory to the host's tick and calendar second,
// so frames need not pass in real time and the tick count can start anywhere, near the wrap too.
#pragma once

#include <windows.h>

#include <string>

// Loads the .asi and redirects its clock. On failure returns nullptr and says why in problem: the
// library did not load, a clock import was not found, or the module imports another clock
// function that the patch would not cover.
HMODULE loadOnVirtualClock(const std::string& asiPath, std::string& problem);

// Called by the plug-in's patched GetTickCount on any thread; a test may have it pause.
using TickObserver = void (*)();
void setTickObserver(TickObserver observer);
