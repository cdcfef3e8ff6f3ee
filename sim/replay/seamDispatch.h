// Which layer the plug-in's seams reach in the native cinderhoof-sim, which links the plug-in with
// --wrap at each of them: the simulator's host and platform as ever, the recorder above them (a
// trace made natively, as the diagnostic DLL makes one in the game), or a replay of a trace.
#pragma once

#include <string>

namespace sim::replay {

enum class SeamLayer { simulator, recorder, replay };

void useSeamLayer(SeamLayer layer);

// The file whose SHA-256 a natively made trace opens with (the program's own file by default).
void setRecordedModuleFile(const std::string& path);

}  // namespace sim::replay
