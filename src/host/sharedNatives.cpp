// The shared native wrappers.
#include "host/sharedNatives.h"

#include "host/invokeNative.h"

int playerPed() { return invokeNative<Native::playerPed, int>(); }

std::uint32_t hashOfName(const char* name) { return invokeNative<Native::hashOfName, std::uint32_t>(name); }

std::uint32_t entityModel(int entity) { return invokeNative<Native::entityModel, std::uint32_t>(entity); }

bool entityExists(int entity) { return invokeNative<Native::entityExists, bool>(entity); }

Vec3 cameraPosition() { return invokeNative<Native::cameraPosition, Vec3>(); }

// The last three arguments are always audible, invisible and no camera shake.
void addExplosion(float x, float y, float z, int type, float damageScale) {
    invokeNative<Native::addExplosion>(x, y, z, type, damageScale, 1, 1, 0.0f);
}
