// The seams between the plug-in and the layer beneath it, the one list of them: the script host's
// functions (src/host/scriptHost.h) and the platform's (src/platform/platform.h). The real forms
// (realSeams.h), the recorded forms (recorder.h), the recording link, the replay's forms and the
// simulator's dispatch are all made from it, and cmake/recordedSeams.cmake reads the names for the
// linker's --wrap options. Included with SEAM defined by the includer, which takes the columns it
// needs. A line: the function's name (its C name, which the linker wraps), the name its forms are
// made with (realTickCount, recordedTickCount, replayTickCount), the result, the parameters and the
// arguments that pass them on. One seam a line, starting "SEAM(" (cmake reads them); clang-format
// keeps off it.
#ifndef SEAM
#define SEAM(name, form, result, parameters, arguments)
#endif

// The includer's SEAM may define a function a seam (the recording link and the simulator's dispatch
// do), in its own source file.
// NOLINTBEGIN(misc-definitions-in-headers)
// clang-format off
SEAM(scriptRegister, ScriptRegister, void, (HINSTANCE__* module, ScriptFunction script), (module, script))
SEAM(scriptUnregister, ScriptUnregister, void, (HINSTANCE__* module), (module))
SEAM(scriptWait, ScriptWait, void, (unsigned long milliseconds), (milliseconds))
SEAM(keyboardHandlerRegister, KeyboardHandlerRegister, void, (KeyboardHandler handler), (handler))
SEAM(keyboardHandlerUnregister, KeyboardHandlerUnregister, void, (KeyboardHandler handler), (handler))
SEAM(nativeInit, NativeInit, void, (std::uint64_t hash), (hash))
SEAM(nativePush64, NativePush64, void, (std::uint64_t slot), (slot))
SEAM(nativeCall, NativeCall, std::uint64_t*, (), ())
SEAM(getGlobalPtr, GetGlobalPtr, std::uint64_t*, (int index), (index))
SEAM(worldGetAllPeds, WorldGetAllPeds, int, (int* handles, int capacity), (handles, capacity))
SEAM(platformTickCount, TickCount, std::uint32_t, (), ())
SEAM(platformTakeLock, TakeLock, void, (std::atomic<bool>& word), (word))
SEAM(platformReleaseLock, ReleaseLock, void, (std::atomic<bool>& word), (word))
SEAM(platformCalendarSeconds, CalendarSeconds, std::int64_t, (), ())
SEAM(platformReadProfileInt, ReadProfileInt, std::uint32_t, (const char* section, const char* key, std::int32_t fallback, const char* path), (section, key, fallback, path))
SEAM(platformWriteProfileString, WriteProfileString, void, (const char* section, const char* key, const char* value, const char* path), (section, key, value, path))
SEAM(platformFileStatus, FileStatus, std::uint32_t, (const char* path), (path))
SEAM(platformErrorMessage, ErrorMessage, void, (std::uint32_t code, char* buffer, std::uint32_t size), (code, buffer, size))
// clang-format on
// NOLINTEND(misc-definitions-in-headers)

#undef SEAM
