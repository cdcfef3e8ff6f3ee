// The recorder's questions to the system, answered natively.
#include "sim/replay/nativeModule.h"

#include <functional>
#include <thread>

#include "diagnostic/recorder.h"

namespace sim::replay {
namespace {

// Gives the recorder a thread number and the SHA-256 of moduleFile, read afresh at each request.
std::string moduleFile = "/proc/self/exe";

}  // namespace

void setRecordedModuleFile(const std::string& path) { moduleFile = path; }

}  // namespace sim::replay

Sha256 diagnosticModuleHash(HINSTANCE__*) {
    Sha256 digest{};
    return sha256OfFile(sim::replay::moduleFile.c_str(), digest) ? digest : Sha256{};
}

// Setting the low bit keeps the number from being zero.
std::uint64_t diagnosticThreadId() { return std::hash<std::thread::id>{}(std::this_thread::get_id()) | 1u; }
