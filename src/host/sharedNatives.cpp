// The shared native wrappers.
#include "host/sharedNatives.h"

#include "host/invokeNative.h"

// PLAYER_PED_ID
int playerPed() { return invokeNative<int>(0x096275889B8E0EE0); }

// GET_HASH_KEY
std::uint32_t hashOfName(const char* name) { return invokeNative<std::uint32_t>(0xFD340785ADF8CFB7, name); }

// GET_ENTITY_MODEL
std::uint32_t entityModel(int entity) { return invokeNative<std::uint32_t>(0xDA76A9F39210D365, entity); }

// DOES_ENTITY_EXIST
bool entityExists(int entity) { return invokeNative<bool>(0xD42BD6EB2E0F1677, entity); }

// GET_GAMEPLAY_CAM_COORD
Vec3 cameraPosition() { return invokeNative<Vec3>(0x595320200B98596E); }

// The last three arguments are always audible, invisible and no camera shake.
void addExplosion(float x, float y, float z, int type, float damageScale) {
    // ADD_EXPLOSION
    invokeNative(0x7D6F58F69DA92530, x, y, z, type, damageScale, 1, 1, 0);
}
