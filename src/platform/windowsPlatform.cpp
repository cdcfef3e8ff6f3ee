// The Windows backend of the platform functions.
#include <windows.h>

#include <ctime>

#include "platform/platform.h"

std::uint32_t platformTickCount() { return GetTickCount(); }

std::int64_t platformCalendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint32_t platformReadProfileInt(const char* section, const char* key, std::int32_t fallback,
                                     const char* path) {
    return GetPrivateProfileIntA(section, key, fallback, path);
}

void platformWriteProfileString(const char* section, const char* key, const char* value,
                                const char* path) {
    WritePrivateProfileStringA(section, key, value, path);
}

std::uint32_t platformFileStatus(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return GetLastError();
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return 0;
    }
    // A link or junction: follow it, so a link whose target is gone counts as absent.
    HANDLE target = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    CloseHandle(target);
    return 0;
}

void platformErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    if (size == 0) {
        return;
    }
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  buffer, size, nullptr);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' ')) {
        --length;
    }
    buffer[length < size ? length : size - 1] = '\0';
}
