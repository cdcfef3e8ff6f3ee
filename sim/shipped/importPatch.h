// Redirects entries of a loaded module's import address table, so the shipped .asi, unmodified on
// disk, reads the stand-in's virtual clock instead of the system's.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Points every import of function from dll (matched without regard to case) at replacement.
// Returns how many entries were changed.
int patchImport(HMODULE module, const char* dll, const char* function, const void* replacement);

// Every function the module imports by name, as "DLL!name".
std::vector<std::string> importedFunctions(HMODULE module);
