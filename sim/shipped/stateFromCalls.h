// The plug-in's state as a stripped DLL's calls tell it, for the runs whose plug-in cannot be looked
// into: kept in the plug-in's state record, where the checks and the timeline read it.
#pragma once

#include "sim/record/trace.h"

namespace sim::shipped {

// The sequence's natives flip the transformed flag, the flames are what starting them returned,
// and the bullet count is the one the counter last drew (each transformed frame, after absorbing
// and spitting; it does not change otherwise), so a count the DLL got wrong shows.
class StateFromCalls : public TraceSink {
public:
    void record(const TraceRecord& record) override;

private:
    enum class Sequence { None, WayIn, WayOut } sequence_ = Sequence::None;
};

}  // namespace sim::shipped
