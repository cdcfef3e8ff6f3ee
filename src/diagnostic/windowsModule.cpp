// What the recorder asks of Windows in the diagnostic DLL: the thread it runs on, and the SHA-256
// of the DLL's own file for the trace's header.
#include <windows.h>

#include <iterator>

#include "diagnostic/recorder.h"

std::uint64_t diagnosticThreadId() { return GetCurrentThreadId(); }

// The DLL's own file, read once when the script starts. Fixed buffers only: a string with a
// destructor would bring exception support, and with it a threads library, into the DLL.
Sha256 diagnosticModuleHash(HINSTANCE__* module) {
    static wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) {
        return Sha256{};
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Sha256{};
    }
    Sha256State state{};
    sha256Begin(state);
    static unsigned char chunk[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0) {
        sha256Add(state, chunk, got);
    }
    CloseHandle(file);
    return ok ? sha256End(state) : Sha256{};
}
