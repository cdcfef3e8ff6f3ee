// The script's own process-wide record: zero when the library loads and never reset.
#pragma once

#include <cstdint>

struct ScriptState {
    bool transformed;            // the mode the player last asked for; only the toggle flips it
    std::uint32_t savedModel;    // the player's model at the start of the last way in
    int bodyFlame;               // looped effect handles; never set back to 0, liveness is asked of
    int muzzleFlame;             // the game every time
    std::int32_t bulletCount;    // absorbed bullets, 0 to 1000, kept across transformations
    std::uint32_t lastSpitTick;  // tick count of the last spit attempt
    bool hasSpat;                // false until the first attempt after load
};

extern ScriptState scriptState;
