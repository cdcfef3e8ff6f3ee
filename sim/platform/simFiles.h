// The simulated game folder: files and directories held in memory, with status failures a test can
// inject. The simulator's platform backend reads and writes settings here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The plug-in's settings file, in the simulated game folder (its working directory).
constexpr const char* settingsFile = "Cinderhoof.ini";

void resetFiles();
void putFile(const std::string& path, const std::string& text);
void putDirectory(const std::string& path);
void removePath(const std::string& path);
// The text of a file, or nothing for a directory or a missing path.
std::optional<std::string> fileText(const std::string& path);
bool isDirectory(const std::string& path);
// From now on the status query of path fails with this Windows error code (0 to stop).
void failStatus(const std::string& path, std::uint32_t code);
// The failure injected for path's status query, 0 when none.
std::uint32_t injectedStatusFailure(const std::string& path);

// Every profile write, as "section/key=value", and how many profile reads were made.
const std::vector<std::string>& profileWrites();
std::uint64_t profileReadCount();

// What the simulated INI rules answer for one integer read of path (the fallback when there is no
// file, or a directory in its place).
std::uint32_t simulatedProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path);
// Counts one settings read and records it with the value the plug-in got.
void recordProfileRead(const char* section, const char* key, std::int32_t fallback, std::uint32_t value);

}  // namespace sim
