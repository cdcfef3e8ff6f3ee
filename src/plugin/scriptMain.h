// The script the host runs: start-up, then one loop iteration per game frame, forever.
#pragma once

void scriptMain();

// One iteration of the loop without its closing wait: the toggle test, then the work of the state.
void runFrame();
