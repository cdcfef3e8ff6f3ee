// Junk in the unused halves of an answer.
#include "sim/natives/answerPadding.h"

namespace sim {
namespace {

constexpr std::uint64_t junkHigh = std::uint64_t{junkHalf} << 32;

// A slot whose low half is a 32-bit value: its high half junk.
void junkHighHalf(std::uint64_t& slot) { slot = junkHigh | static_cast<std::uint32_t>(slot); }

}  // namespace

void padWithJunk(const NativeRow& row, const std::uint64_t* args, std::uint64_t* results, std::size_t resultSlots) {
    // A text's pointer fills its slot whole; the other answers are 32 bits a slot.
    const std::size_t answered = row.result == '1' || row.result == 't' ? 1 : row.result == '3' ? 3 : 0;
    for (std::size_t i = 0; i < resultSlots; ++i) {
        if (i >= answered) {
            results[i] = junkHigh | junkHalf;
        } else if (row.result != 't') {
            junkHighHalf(results[i]);
        }
    }
    const std::size_t fixed = fixedArgCount(row);
    for (std::size_t i = 0; i < fixed; ++i) {
        const std::size_t slots = outSlotCount(row.argTypes[i]);
        if (slots == 0 || args[i] == 0) continue;
        auto* filled = reinterpret_cast<std::uint64_t*>(static_cast<std::uintptr_t>(args[i]));
        for (std::size_t s = 0; s < slots; ++s) junkHighHalf(filled[s]);
    }
}

}  // namespace sim
