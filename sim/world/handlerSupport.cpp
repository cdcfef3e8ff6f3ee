// Argument checks shared by the native handlers.
#include "sim/world/handlerSupport.h"

#include "sim/record/runRecord.h"

namespace sim {

// Resolves entity arguments for the native handlers and records a violation when the plug-in
// passes a ped it should not.
void NativeContext::violation(const std::string& message) { addViolation(message); }

Entity* entityArg(NativeContext& call, std::size_t n) {
    const int handle = call.i(n);
    // Tested before the lookup: the switch erased the old ped, so findEntity alone would return
    // nullptr without a violation.
    if (call.world.formerPlayerPeds.count(handle) != 0) {
        call.violation(std::string(call.native) + " got ped " + std::to_string(handle) +
                       ", the player's ped before a model switch: fetch playerPed afresh after every wait");
        return nullptr;
    }
    return findEntity(call.world, handle);
}

Entity* playerPedArg(NativeContext& call, std::size_t n) {
    Entity* ped = entityArg(call, n);
    if (ped != nullptr && ped->handle != call.world.player) {
        // The wrong ped is still returned, so the handler goes on to act on it.
        call.violation(std::string(call.native) + " got ped " + std::to_string(ped->handle) +
                       ", which is not the player's ped " + std::to_string(call.world.player));
    }
    return ped;
}

}  // namespace sim
