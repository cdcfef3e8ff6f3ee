// The plug-in's state as a stripped DLL's calls tell it, for the runs whose plug-in cannot be looked
// into: kept in the plug-in's state record, where the checks and the timeline read it.
#pragma once

#include "sim/calls/pluginCalls.h"
#include "sim/record/trace.h"

namespace sim::shipped {

// The mode, the flames and the bullet count as the counter last drew it (each transformed frame,
// after absorbing and spitting), so a count the DLL got wrong shows.
class StateFromCalls : public TraceSink {
public:
    void record(const TraceRecord& record) override;

private:
    PluginCalls calls_;
};

}  // namespace sim::shipped
