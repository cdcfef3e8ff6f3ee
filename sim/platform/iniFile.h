// Settings-file access as Windows' profile functions do it (the way Wine 8 implements them), over
// the text of a file held in memory, so the simulator reads and writes .ini files like the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// GetPrivateProfileIntA over the text of an existing file. A missing file or a directory is the
// caller's to handle: it then returns the fallback itself without calling this.
std::uint32_t iniReadInt(std::string_view fileText, std::string_view section, std::string_view key,
                         std::int32_t fallback);

// WritePrivateProfileStringA: the file's new text after setting [section] key=value (creating the
// section at the end and the key at the end of its section when missing; replacing the value when
// present). Lines end with "\r\n" as Windows writes them.
std::string iniWriteString(std::string_view fileText, std::string_view section, std::string_view key,
                           std::string_view value);

// The file the plug-in writes when it finds none: each row of its settings table, in order, with its
// default, written as WritePrivateProfileStringA does.
std::string defaultSettingsFile();

}  // namespace sim
