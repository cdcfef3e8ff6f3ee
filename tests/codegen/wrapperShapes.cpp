// Wrappers the compiler must refuse: each case calls a native of the list with arguments or a result
// its letters do not allow. Compiled once per case by wrapperShapes.cmake, which expects the
// static_assert's words; case 0 is a wrapper that fits and must compile.
#include <cstdint>

#include "host/invokeNative.h"

#if WRAPPER_CASE == 0
// Every letter as its type allows: e, s, f, i, b (as bool and as int), u, p, v, and a trailing text.
void fits(int ped, float speed, std::uint64_t* slot) {
    invokeNative<Native::playTransformAnim>(ped, "dictionary", "name", speed, speed, 5000, 2, 0.0f, false, 0, 0, "", 0);
    invokeNative<Native::shapeTestResult, int>(ped, slot, slot, slot, slot);
    invokeNative<Native::modelKnown, bool>(std::uint32_t{7});
    invokeNative<Native::literalText, const char*>(10, "LITERAL_STRING", "text");
    invokeNative<Native::cameraPosition, Vec3>();
}
#elif WRAPPER_CASE == 1
int wrongType(float ped) { return invokeNative<Native::pedMountB, int>(ped); }  // an entity is an int
#elif WRAPPER_CASE == 2
void tooFew(int ped) { invokeNative<Native::stopPedTasks>(ped, 0); }  // takes three
#elif WRAPPER_CASE == 3
void tooMany(int ped) { invokeNative<Native::pedMountB, int>(ped, 1); }
#elif WRAPPER_CASE == 4
void intForFloat(int ped) { invokeNative<Native::setEffectFloat>(ped, 0); }  // the alpha is a float
#elif WRAPPER_CASE == 5
void signedForHash(int model) { invokeNative<Native::modelKnown, bool>(model); }  // a hash is unsigned
#elif WRAPPER_CASE == 6
void notAText(int ped) { invokeNative<Native::literalText, const char*>(10, "LITERAL_STRING", ped); }
#elif WRAPPER_CASE == 7
float scalarForVector(int ped) { return invokeNative<Native::entityPosition, float>(ped, 1, 1); }  // a vector
#elif WRAPPER_CASE == 8
int resultOfNone(int ped) { return invokeNative<Native::stopPedTasks, int>(ped, 0, 0); }  // answers nothing
#endif
