// What the recorder asks of the system when the simulator records natively: the thread it runs on,
// and the fingerprint a native trace opens with.
#pragma once

#include <string>

namespace sim::replay {

// The file whose SHA-256 a natively made trace opens with (the program's own file by default).
void setRecordedModuleFile(const std::string& path);

}  // namespace sim::replay
