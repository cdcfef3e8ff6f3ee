// The Windows backend of the platform functions.
#include <windows.h>

#include <ctime>

#include "platform/fileStatusFromAnswers.h"
#include "platform/platform.h"

// Turns the platform calls into Windows and C library calls, keeping no state between them. The
// lock works wholly on the caller's word. A file status takes up to two queries:
// platformFileStatus gets the attributes, then hands openLinkTarget to fileStatusFromAnswers,
// which calls it only for a reparse point.
std::uint32_t platformTickCount() { return GetTickCount(); }

void platformTakeLock(std::atomic<bool>& word) {
    // Acquire pairs with the release store in platformReleaseLock, so the new holder sees what the
    // last one wrote. The lock is not recursive: a thread taking a word it already holds spins
    // forever.
    while (word.exchange(true, std::memory_order_acquire)) {
        // Spin: the other side holds the record for a handful of stores at most.
    }
}

void platformReleaseLock(std::atomic<bool>& word) { word.store(false, std::memory_order_release); }

std::int64_t platformCalendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint32_t platformReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    return GetPrivateProfileIntA(section, key, fallback, path);
}

void platformWriteProfileString(const char* section, const char* key, const char* value, const char* path) {
    WritePrivateProfileStringA(section, key, value, path);
}

namespace {

static_assert(reparsePointAttribute == FILE_ATTRIBUTE_REPARSE_POINT);

OpenAnswer openLinkTarget(const char* path) {
    HANDLE target = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        return OpenAnswer{false, GetLastError()};
    }
    CloseHandle(target);
    return OpenAnswer{true, 0};
}

}  // namespace

std::uint32_t platformFileStatus(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Zeroed, so succeeded is already false and the failure branch need only fill in the error.
    AttributesAnswer attributes{};
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        attributes.succeeded = true;
        attributes.attributes = data.dwFileAttributes;
    } else {
        attributes.error = GetLastError();
    }
    return fileStatusFromAnswers(path, attributes, openLinkTarget);
}

void platformErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    if (size == 0) {
        return;
    }
    // System texts may hold placeholders such as %1; with no arguments passed, they must be left
    // unexpanded.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                  size, nullptr);
    // "Denied.\r\n" comes back with length 9 and is cut to 7.
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' ')) {
        --length;
    }
    // A failed lookup gives length 0, hence an empty string.
    buffer[length < size ? length : size - 1] = '\0';
}
