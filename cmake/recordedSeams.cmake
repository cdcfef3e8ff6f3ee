# The link options that put the recorder (or the replay) between the plug-in and the layer beneath:
# every host function and platform function the plug-in calls, by the linker's name, goes to
# __wrap_NAME, and __real_NAME reaches the original. src/diagnostic/realSeams.h names the same list.
set(CINDERHOOF_RECORDED_SEAMS
    scriptRegister scriptUnregister scriptWait keyboardHandlerRegister keyboardHandlerUnregister
    nativeInit nativePush64 nativeCall getGlobalPtr worldGetAllPeds
    _Z17platformTickCountv _Z16platformTakeLockRSt6atomicIbE _Z19platformReleaseLockRSt6atomicIbE
    _Z23platformCalendarSecondsv _Z22platformReadProfileIntPKcS0_iS0_
    _Z26platformWriteProfileStringPKcS0_S0_S0_ _Z18platformFileStatusPKc _Z20platformErrorMessagejPcj)
set(CINDERHOOF_SEAM_WRAP_OPTIONS)
foreach(seam IN LISTS CINDERHOOF_RECORDED_SEAMS)
    list(APPEND CINDERHOOF_SEAM_WRAP_OPTIONS "-Wl,--wrap=${seam}")
endforeach()

# The recorder's sources, the same in the diagnostic DLL and in the simulator.
set(CINDERHOOF_RECORDER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/diagnostic/recordedNatives.cpp
    ${CMAKE_SOURCE_DIR}/src/diagnostic/recorder.cpp
    ${CMAKE_SOURCE_DIR}/src/diagnostic/sha256.cpp
    ${CMAKE_SOURCE_DIR}/src/diagnostic/traceBytes.cpp)
