// How the Windows status query of a path, following links, turns what Windows answered into one
// status code. Kept apart from the Windows backend so that a native test can drive every answer.
#pragma once

#include <cstdint>

// FILE_ATTRIBUTE_REPARSE_POINT: symbolic links and junctions (and a few other kinds) carry it.
constexpr std::uint32_t reparsePointAttribute = 0x400;

// GetFileAttributesExA's answer about the path itself. It does not follow a link: for a link or a
// junction it describes the link, whether or not its target exists.
struct AttributesAnswer {
    bool succeeded;
    std::uint32_t attributes;  // dwFileAttributes, when it succeeded
    std::uint32_t error;       // GetLastError(), when it failed
};

// Whether opening the link's target (CreateFileA with no access asked and backup semantics, so a
// directory opens too, then closed at once) worked, and GetLastError() when it did not.
struct OpenAnswer {
    bool succeeded;
    std::uint32_t error;
};

using OpenLinkTarget = OpenAnswer (*)(const char* path);

// 0 when the path exists once links are followed (a file, a directory, anything else), otherwise
// the Windows error code of the query that failed. openTarget is asked only for a reparse point, so
// a link or junction whose target is missing reports the error that opening it gave (2 or 3 for a
// target that is gone), while a plain file or directory costs one query.
std::uint32_t fileStatusFromAnswers(const char* path, AttributesAnswer attributes, OpenLinkTarget openTarget);
