// The natives the plug-in calls, with their argument and result shapes.
#include "diagnostic/recordedNatives.h"

#include <cstddef>
#include <iterator>

namespace {

// In the order of data/natives-ref.tsv; the index is what a trace records.
constexpr RecordedNative rows[] = {
    {0x096275889B8E0EE0, "", '1'},                // PLAYER_PED_ID
    {0xFD340785ADF8CFB7, "s", '1'},               // GET_HASH_KEY
    {0xDA76A9F39210D365, "v", '1'},               // GET_ENTITY_MODEL
    {0xD42BD6EB2E0F1677, "v", '1'},               // DOES_ENTITY_EXIST
    {0x595320200B98596E, "", '3'},                // GET_GAMEPLAY_CAM_COORD
    {0x7D6F58F69DA92530, "vvvvvvvv", 'n'},        // ADD_EXPLOSION
    {0x27FF6FE8009B40CA, "s", '1'},               // HAS_ANIM_DICT_LOADED
    {0xA862A2AD321F94B4, "s", 'n'},               // REQUEST_ANIM_DICT
    {0xEA47FE3719165B94, "vssvvvvvvvvsv", 'n'},   // TASK_PLAY_ANIM
    {0x4763145053A33D46, "s", 'n'},               // REMOVE_ANIM_DICT
    {0x40C719A5E410B9E4, "v", 'n'},               // DO_SCREEN_FADE_OUT
    {0x6A053CF596F67DF7, "v", 'n'},               // DO_SCREEN_FADE_IN
    {0xE1EF3C1216AFF2CD, "vvv", 'n'},             // CLEAR_PED_TASKS
    {0xD6F3B6D7716CFF8E, "v", '1'},               // IS_MODEL_IN_CDIMAGE
    {0x392C8D8E07B70EFC, "v", '1'},               // IS_MODEL_VALID
    {0x77FF8D35EEC6BBC4, "vvv", 'n'},             // _EQUIP_META_PED_OUTFIT_PRESET
    {0x59BD177A1A48600A, "vv", 'n'},              // _REFRESH_META_PED_SHOP_ITEMS
    {0x15D757606D170C3C, "vv", '1'},              // GET_ENTITY_MAX_HEALTH
    {0xAC2767ED8BDFAB15, "vvv", 'n'},             // SET_ENTITY_HEALTH
    {0x9F7794730795E019, "vvv", 'n'},             // SET_PED_COMBAT_ATTRIBUTES
    {0xB128377056A54E2A, "vv", 'n'},              // SET_PED_CAN_RAGDOLL
    {0x9DD5AFF561E88F2A, "v", '1'},               // DOES_PARTICLE_FX_LOOPED_EXIST
    {0x65BB72F29138F5D6, "v", '1'},               // HAS_NAMED_PTFX_ASSET_LOADED
    {0xA10DB07FC234DD12, "s", 'n'},               // USE_PARTICLE_FX_ASSET
    {0xD3BA6EC7F2FBD5E9, "svvvvvvvvvvvv", '1'},   // START_PARTICLE_FX_LOOPED_ON_ENTITY_BONE
    {0x88786E76234F7054, "vv", 'n'},              // SET_PARTICLE_FX_LOOPED_ALPHA
    {0x459598F579C98929, "vv", 'n'},              // REMOVE_PARTICLE_FX
    {0x17C07FC640E86B4E, "vvvvv", '3'},           // GET_PED_BONE_COORDS
    {0xD2D9E04C0DF927F4, "vvvvvvvv", 'n'},        // DRAW_LIGHT_WITH_RANGE
    {0x217E9DC48139933D, "", '1'},                // PLAYER_ID
    {0x0CBBCB2CCFA7DC4E, "v", '1'},               // GET_PLAYER_INVINCIBLE
    {0xFEBEEBC9CBDF4B12, "vv", 'n'},              // SET_PLAYER_INVINCIBLE
    {0x4C8B59171957BCF7, "v", '1'},               // _GET_LAST_MOUNT
    {0xE7E11B8DCBED1058, "v", '1'},               // GET_MOUNT
    {0x1913FE4CBF41C463, "vvv", 'n'},             // SET_PED_CONFIG_FLAG
    {0xCB690F680A3EA971, "vv", '1'},              // IS_PED_ARMED
    {0x6CA484C9A7377E4F, "vv", '1'},              // _GET_PED_WEAPON_OBJECT
    {0xBACA8FE9C76C124E, "vs", '1'},              // GET_ENTITY_BONE_INDEX_BY_NAME
    {0xC1E8A365BF3B29F2, "vvv", 'n'},             // SET_PED_RESET_FLAG
    {0x0252D2B5582957A6, "v", '3'},               // GET_GAMEPLAY_CAM_ROT
    {0xCB50D7AFCC8B0EC6, "vvv44", '1'},           // GET_SCREEN_COORD_FROM_WORLD_COORD
    {0x377906D8A31E5586, "vvvvvvvvv", '1'},       // START_EXPENSIVE_SYNCHRONOUS_SHAPE_TEST_LOS_PROBE
    {0xEDE8AC7C5108FB1D, "v4VV4", '1'},           // GET_SHAPE_TEST_RESULT
    {0xCF8176912DDA4EA5, "v", '1'},               // IS_ENTITY_A_PED
    {0xC3D96AF45FCCEC4C, "v", '1'},               // IS_ENTITY_A_VEHICLE
    {0x0A27A546A375FDEF, "v", '1'},               // IS_ENTITY_AN_OBJECT
    {0x34616828CD07F1A1, "v", '1'},               // IS_PED_SHOOTING
    {0x7D5B1F88E7504BBA, "v", '1'},               // IS_ENTITY_DEAD
    {0xCD66FEA29400A0B5, "v", '1'},               // GET_CURRENT_TARGET_FOR_PED
    {0x6C4D0409BA1A2BC2, "vV", '1'},              // GET_PED_LAST_WEAPON_IMPACT_COORD
    {0xA86D5F069399F44D, "vvv", '3'},             // GET_ENTITY_COORDS
    {0x82CFA50E34681CA5, "vv", '3'},              // GET_WORLD_POSITION_OF_ENTITY_BONE
    {0xFB6BA510A533DF81, "v", '1'},               // GET_ENTITY_SPEED
    {0x867654CBC7606F2C, "vvvvvvvvvvvvvv", 'n'},  // SHOOT_SINGLE_BULLET_BETWEEN_COORDS
    {0xA1253A3C870B6843, "vv", 'n'},              // _BG_SET_TEXT_SCALE
    {0x16FA5CE47F184F1E, "vvvv", 'n'},            // _BG_SET_TEXT_COLOR
    {0xFA925AC00EB830B9, "v.", 't'},              // VAR_STRING
    {0x16794E044C9EFB58, "svv", 'n'},             // _BG_DISPLAY_TEXT
};

struct Table {
    RecordedNative natives[std::size(rows)];
};

// The rows with each one's count of named arguments filled in.
constexpr Table buildTable() {
    Table table{};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        table.natives[i] = rows[i];
        std::size_t count = 0;
        while (rows[i].arguments[count] != '\0' && rows[i].arguments[count] != '.') {
            ++count;
        }
        table.natives[i].fixed = count;
    }
    return table;
}

constexpr Table table = buildTable();
constexpr const RecordedNative (&natives)[std::size(rows)] = table.natives;

// Looked up on every call the plug-in makes, so by an open-addressing table built at compile time:
// a slot per value of the hash's top byte, probing onwards, emptySlot for an empty one.
constexpr std::size_t slotCount = 256;
static_assert(std::size(natives) < slotCount / 2, "the lookup table stays at most half full");

constexpr std::size_t slotOf(std::uint64_t hash) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 56);
}

constexpr std::uint8_t emptySlot = 0xFF;

struct Lookup {
    std::uint8_t slots[slotCount];
};

constexpr Lookup buildLookup() {
    Lookup lookup{};
    for (std::uint8_t& slot : lookup.slots) {
        slot = emptySlot;
    }
    for (std::size_t i = 0; i < std::size(natives); ++i) {
        std::size_t slot = slotOf(natives[i].hash);
        while (lookup.slots[slot] != emptySlot) {
            slot = (slot + 1) % slotCount;
        }
        lookup.slots[slot] = static_cast<std::uint8_t>(i);
    }
    return lookup;
}

constexpr Lookup lookup = buildLookup();

}  // namespace

int recordedNativeIndex(std::uint64_t hash) {
    for (std::size_t slot = slotOf(hash);; slot = (slot + 1) % slotCount) {
        const std::uint8_t index = lookup.slots[slot];
        if (index == emptySlot) {
            return -1;
        }
        if (natives[index].hash == hash) {
            return index;
        }
    }
}

const RecordedNative& recordedNative(std::size_t index) { return natives[index]; }

std::size_t recordedNativeCount() { return std::size(natives); }
