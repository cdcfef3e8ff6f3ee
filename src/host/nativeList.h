// The natives the plug-in calls, the one list of them for every build: the enumeration Native and
// each native's hash and letters, which the wrappers' invokeNative<Native::...> takes
// (src/host/natives.h), the diagnostic recorder's table (src/diagnostic/recordedNatives.cpp), and on
// the simulator's side the natives table's rows (sim/natives/nativeTable.cpp) and the handlers'
// declarations (sim/world/nativeHandlers.h) are all made from it. Included with NATIVE
// defined by the includer, which takes the columns it needs. A line: the plug-in's wrapper name (the
// enumerator, and the name the trace records), the hash, the game's name, one letter per argument
// (f float, i signed integer, u unsigned integer or hash, b boolean, e entity handle, s text, p
// out-pointer to one 8-byte slot, v out-pointer to a vector (three 8-byte slots, the float in each
// low half); a trailing '.' takes any number of further texts), the result ('n' none, '1' one slot,
// '3' a vector's three, 't' one pointing at a text), and the simulator's handler that plays the
// game's part. In the order of data/natives-ref.tsv: a diagnostic trace records a native by its
// place here. One native a line; clang-format keeps off it.
// clang-format off
NATIVE(playerPed, 0x096275889B8E0EE0, "PLAYER_PED_ID", "", '1', handlePlayerPed)
NATIVE(hashOfName, 0xFD340785ADF8CFB7, "GET_HASH_KEY", "s", '1', handleHashOfName)
NATIVE(entityModel, 0xDA76A9F39210D365, "GET_ENTITY_MODEL", "e", '1', handleEntityModel)
NATIVE(entityExists, 0xD42BD6EB2E0F1677, "DOES_ENTITY_EXIST", "e", '1', handleEntityExists)
NATIVE(cameraPosition, 0x595320200B98596E, "GET_GAMEPLAY_CAM_COORD", "", '3', handleCameraPosition)
NATIVE(addExplosion, 0x7D6F58F69DA92530, "ADD_EXPLOSION", "fffifbbf", 'n', handleAddExplosion)
NATIVE(animDictLoaded, 0x27FF6FE8009B40CA, "HAS_ANIM_DICT_LOADED", "s", '1', handleAnimDictLoaded)
NATIVE(loadAnimDict, 0xA862A2AD321F94B4, "REQUEST_ANIM_DICT", "s", 'n', handleLoadAnimDict)
NATIVE(playTransformAnim, 0xEA47FE3719165B94, "TASK_PLAY_ANIM", "essffiifbibsb", 'n', handlePlayTransformAnim)
NATIVE(releaseAnimDict, 0x4763145053A33D46, "REMOVE_ANIM_DICT", "s", 'n', handleReleaseAnimDict)
NATIVE(fadeOutScreen, 0x40C719A5E410B9E4, "DO_SCREEN_FADE_OUT", "i", 'n', handleFadeOutScreen)
NATIVE(fadeInScreen, 0x6A053CF596F67DF7, "DO_SCREEN_FADE_IN", "i", 'n', handleFadeInScreen)
NATIVE(stopPedTasks, 0xE1EF3C1216AFF2CD, "CLEAR_PED_TASKS", "ebb", 'n', handleStopPedTasks)
NATIVE(modelKnown, 0xD6F3B6D7716CFF8E, "IS_MODEL_IN_CDIMAGE", "u", '1', handleModelKnown)
NATIVE(modelUsable, 0x392C8D8E07B70EFC, "IS_MODEL_VALID", "u", '1', handleModelUsable)
NATIVE(postSwitchIn, 0x77FF8D35EEC6BBC4, "_EQUIP_META_PED_OUTFIT_PRESET", "eib", 'n', handlePostSwitchIn)
NATIVE(postSwitchOut, 0x59BD177A1A48600A, "_REFRESH_META_PED_SHOP_ITEMS", "ei", 'n', handlePostSwitchOut)
NATIVE(pedMaxHealth, 0x15D757606D170C3C, "GET_ENTITY_MAX_HEALTH", "eb", '1', handlePedMaxHealth)
NATIVE(setPedHealth, 0xAC2767ED8BDFAB15, "SET_ENTITY_HEALTH", "eie", 'n', handleSetPedHealth)
NATIVE(setPedTrait, 0x9F7794730795E019, "SET_PED_COMBAT_ATTRIBUTES", "eib", 'n', handleSetPedTrait)
NATIVE(setPedOption, 0xB128377056A54E2A, "SET_PED_CAN_RAGDOLL", "eb", 'n', handleSetPedOption)
NATIVE(loopedEffectExists, 0x9DD5AFF561E88F2A, "DOES_PARTICLE_FX_LOOPED_EXIST", "i", '1', handleLoopedEffectExists)
NATIVE(effectAssetReady, 0x65BB72F29138F5D6, "HAS_NAMED_PTFX_ASSET_LOADED", "u", '1', handleEffectAssetReady)
NATIVE(selectEffectAsset, 0xA10DB07FC234DD12, "USE_PARTICLE_FX_ASSET", "s", 'n', handleSelectEffectAsset)
NATIVE(startFireOnBone, 0xD3BA6EC7F2FBD5E9, "START_PARTICLE_FX_LOOPED_ON_ENTITY_BONE", "seffffffifbbb", '1', handleStartFireOnBone)
NATIVE(setEffectFloat, 0x88786E76234F7054, "SET_PARTICLE_FX_LOOPED_ALPHA", "if", 'n', handleSetEffectFloat)
NATIVE(stopLoopedEffect, 0x459598F579C98929, "REMOVE_PARTICLE_FX", "ib", 'n', handleStopLoopedEffect)
NATIVE(pedBonePosition, 0x17C07FC640E86B4E, "GET_PED_BONE_COORDS", "eifff", '3', handlePedBonePosition)
NATIVE(drawOrangeLight, 0xD2D9E04C0DF927F4, "DRAW_LIGHT_WITH_RANGE", "fffiiiff", 'n', handleDrawOrangeLight)
NATIVE(playerIndex, 0x217E9DC48139933D, "PLAYER_ID", "", '1', handlePlayerIndex)
NATIVE(playerIsInvincible, 0x0CBBCB2CCFA7DC4E, "GET_PLAYER_INVINCIBLE", "i", '1', handlePlayerIsInvincible)
NATIVE(makePlayerInvincible, 0xFEBEEBC9CBDF4B12, "SET_PLAYER_INVINCIBLE", "ib", 'n', handleMakePlayerInvincible)
NATIVE(pedMountA, 0x4C8B59171957BCF7, "_GET_LAST_MOUNT", "e", '1', handlePedMountA)
NATIVE(pedMountB, 0xE7E11B8DCBED1058, "GET_MOUNT", "e", '1', handlePedMountB)
NATIVE(setPedFlag, 0x1913FE4CBF41C463, "SET_PED_CONFIG_FLAG", "eib", 'n', handleSetPedFlag)
NATIVE(pedHasWeaponOut, 0xCB690F680A3EA971, "IS_PED_ARMED", "ei", '1', handlePedHasWeaponOut)
NATIVE(heldWeaponEntity, 0x6CA484C9A7377E4F, "_GET_PED_WEAPON_OBJECT", "eb", '1', handleHeldWeaponEntity)
NATIVE(entityBoneIndex, 0xBACA8FE9C76C124E, "GET_ENTITY_BONE_INDEX_BY_NAME", "es", '1', handleEntityBoneIndex)
NATIVE(setPedFrameFlag, 0xC1E8A365BF3B29F2, "SET_PED_RESET_FLAG", "eib", 'n', handleSetPedFrameFlag)
NATIVE(cameraRotation, 0x0252D2B5582957A6, "GET_GAMEPLAY_CAM_ROT", "i", '3', handleCameraRotation)
NATIVE(worldToScreen, 0xCB50D7AFCC8B0EC6, "GET_SCREEN_COORD_FROM_WORLD_COORD", "fffpp", '1', handleWorldToScreen)
NATIVE(startShapeTest, 0x377906D8A31E5586, "START_EXPENSIVE_SYNCHRONOUS_SHAPE_TEST_LOS_PROBE", "ffffffiei", '1', handleStartShapeTest)
NATIVE(shapeTestResult, 0xEDE8AC7C5108FB1D, "GET_SHAPE_TEST_RESULT", "ipvvp", '1', handleShapeTestResult)
NATIVE(entityIsPed, 0xCF8176912DDA4EA5, "IS_ENTITY_A_PED", "e", '1', handleEntityIsPed)
NATIVE(entityIsVehicle, 0xC3D96AF45FCCEC4C, "IS_ENTITY_A_VEHICLE", "e", '1', handleEntityIsVehicle)
NATIVE(entityIsObject, 0x0A27A546A375FDEF, "IS_ENTITY_AN_OBJECT", "e", '1', handleEntityIsObject)
NATIVE(isPedShooting, 0x34616828CD07F1A1, "IS_PED_SHOOTING", "e", '1', handleIsPedShooting)
NATIVE(isPedExcluded, 0x7D5B1F88E7504BBA, "IS_ENTITY_DEAD", "e", '1', handleIsPedExcluded)
NATIVE(pedLinkedPed, 0xCD66FEA29400A0B5, "GET_CURRENT_TARGET_FOR_PED", "e", '1', handlePedLinkedPed)
NATIVE(pedImpactPoint, 0x6C4D0409BA1A2BC2, "GET_PED_LAST_WEAPON_IMPACT_COORD", "ev", '1', handlePedImpactPoint)
NATIVE(entityPosition, 0xA86D5F069399F44D, "GET_ENTITY_COORDS", "ebb", '3', handleEntityPosition)
NATIVE(bonePositionByIndex, 0x82CFA50E34681CA5, "GET_WORLD_POSITION_OF_ENTITY_BONE", "ei", '3', handleBonePositionByIndex)
NATIVE(entitySpeed, 0xFB6BA510A533DF81, "GET_ENTITY_SPEED", "e", '1', handleEntitySpeed)
NATIVE(shootBullet, 0x867654CBC7606F2C, "SHOOT_SINGLE_BULLET_BETWEEN_COORDS", "ffffffibuebbfb", 'n', handleShootBullet)
NATIVE(setTextScale, 0xA1253A3C870B6843, "_BG_SET_TEXT_SCALE", "ff", 'n', handleSetTextScale)
NATIVE(setTextColour, 0x16FA5CE47F184F1E, "_BG_SET_TEXT_COLOR", "iiii", 'n', handleSetTextColour)
NATIVE(literalText, 0xFA925AC00EB830B9, "VAR_STRING", "i.", 't', handleLiteralText)
NATIVE(drawText, 0x16794E044C9EFB58, "_BG_DISPLAY_TEXT", "sff", 'n', handleDrawText)
// clang-format on
