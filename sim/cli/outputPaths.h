// Whether two paths name the same file, by the file itself rather than by spelling: the same file
// through another path, a hard link or a symbolic link, or a file not made yet at the same place.
#pragma once

#include <string>

namespace sim {

bool sameFile(const std::string& a, const std::string& b);

}  // namespace sim
