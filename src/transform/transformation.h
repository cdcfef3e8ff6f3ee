// The sequence that turns the player into the burning figure and back. It runs to its end inside one
// loop iteration, handing frames to the game through its waits.
#pragma once

#include <cstdint>

// Goes in when not transformed, out when transformed; flips `transformed` either way.
void toggleTransformation();

// Writes target into both model slots, waits for the game to switch the ped, runs postSwitch on the
// new ped and gives the slots their old contents back when the switch did not take.
void switchPlayerModel(std::uint32_t target, void (*postSwitch)(int ped));

// The closing steps of both directions: heal, set the ped up, start the fade-in.
void finishTransition(int pedOption);
