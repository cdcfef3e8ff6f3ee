// The few Windows services the plug-in uses, behind plain functions. The Windows backend calls the
// real system; the simulator links its own backend with a virtual clock and an in-memory file system.
#pragma once

#include <atomic>
#include <cstdint>

// With C linkage, like the host's functions: the linker's name of each is its own, which the
// recorder's --wrap options name (src/diagnostic/seamList.h).
extern "C" {

// Milliseconds since the system started, as GetTickCount: wraps to 0 after about 49.7 days.
std::uint32_t platformTickCount();

// The lock of one key record, shared by the keyboard handler's thread and the script's: take spins
// until the word was free, release frees it. It sits here, beside the tick count, so that the
// simulator can run another thread's message exactly between a query's steps.
void platformTakeLock(std::atomic<bool>& word);
void platformReleaseLock(std::atomic<bool>& word);

// Calendar time in whole seconds since 1970-01-01 UTC, as the C library's time(nullptr).
std::int64_t platformCalendarSeconds();

// One GetPrivateProfileIntA: the integer under [section] key in the file at path, or the default
// when the file, section, key or value is missing.
std::uint32_t platformReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path);

// One WritePrivateProfileStringA; the result is not reported.
void platformWriteProfileString(const char* section, const char* key, const char* value, const char* path);

// The file-system status of path, following links: 0 when it exists (file, directory or anything
// else), otherwise the Windows error code of the failed query (2 for file not found, 5 for access
// denied, ...).
std::uint32_t platformFileStatus(const char* path);

// The system's message for a Windows error code, without a trailing line break, into buffer.
void platformErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size);
}
