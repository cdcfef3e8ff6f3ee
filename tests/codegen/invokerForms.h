// invokeNative and the same native calls written out by hand, one pair of functions per argument
// count: the instruction check compares them in the shipped build, the invoker bench times them.
#pragma once

extern "C" {
int viaInvoker0();
int byHand0();
int viaInvoker3(int ped, float value);
int byHand3(int ped, float value);
void viaInvoker14(float x, int ped, float speed);
void byHand14(float x, int ped, float speed);
}
