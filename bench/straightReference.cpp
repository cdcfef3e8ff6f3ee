// The generated straight-line references, found by their frame.
#include "bench/straightReference.h"

// Maps a ped count and camera state to a generated frame function, and owns the global buffers.
int straightPeds[1024];
std::uint64_t straightScratch[16][8];

// Defined in the generated files (bench/CMakeLists.txt names them).
void straightAhead0();
void straightAhead64();
void straightAhead1024();
void straightTurned0();
void straightTurned64();
void straightTurned1024();

StraightFrame straightReference(int peds, bool turned) {
    struct Generated {
        int peds;
        bool turned;
        StraightFrame frame;
    };
    // Each frame needs its declaration above and a row here; without the row, the lookup cannot
    // find it.
    static constexpr Generated generated[] = {
        {0, false, straightAhead0}, {64, false, straightAhead64}, {1024, false, straightAhead1024},
        {0, true, straightTurned0}, {64, true, straightTurned64}, {1024, true, straightTurned1024},
    };
    for (const Generated& entry : generated) {
        // Both must match exactly: 64 and true give straightTurned64, while 65 matches no row and
        // yields null.
        if (entry.peds == peds && entry.turned == turned) {
            return entry.frame;
        }
    }
    return nullptr;
}
