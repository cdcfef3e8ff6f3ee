// Which layer the plug-in's seams reach in the native cinderhoof-sim, which links the plug-in with
// --wrap at each of them: the simulator's host and platform as ever, the recorder above them (a
// trace made natively, as the diagnostic DLL makes one in the game), or a replay of a trace.
#pragma once

namespace sim::replay {

enum class SeamLayer { simulator, recorder, replay };

void useSeamLayer(SeamLayer layer);

}  // namespace sim::replay
