// Where a path leads and whether two paths name the same file, by the file itself rather than by
// spelling: the same file through another path, a hard link or a symbolic link, or a file not made
// yet at the same place.
#pragma once

#include <filesystem>
#include <string>

namespace sim {

// Where writing the path puts the file: its symbolic links followed (also a last one whose target
// does not exist yet, which writing the file would create), made absolute, without "." and "..".
std::filesystem::path destinationOf(const std::string& path);

bool sameFile(const std::string& a, const std::string& b);

// A path in /dev or /proc (/dev/stdout, /dev/fd/63, /dev/null): a stream or a device of the process,
// written where it is, never through a temporary file beside it; its links are not followed, since
// they lead to descriptors, not to files.
bool isStreamPath(const std::string& path);

// Whether the path is this process's own standard output or error, by the file behind it.
bool isOwnOutput(const std::string& path);

}  // namespace sim
