# The link options that put the recorder (or the replay) between the plug-in and the layer beneath:
# every host function and platform function the plug-in calls, by its C name, goes to __wrap_NAME,
# and __real_NAME reaches the original. The seams are read from the one list of them,
# src/diagnostic/seamList.h, a line "SEAM(NAME, ..." each.
set(seam_list ${CMAKE_SOURCE_DIR}/src/diagnostic/seamList.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${seam_list})
file(STRINGS ${seam_list} seam_lines REGEX "^SEAM\\([A-Za-z0-9_]+,")
set(CINDERHOOF_RECORDED_SEAMS)
foreach(line IN LISTS seam_lines)
    string(REGEX MATCH "^SEAM\\(([A-Za-z0-9_]+)," seam "${line}")
    list(APPEND CINDERHOOF_RECORDED_SEAMS ${CMAKE_MATCH_1})
endforeach()
list(LENGTH CINDERHOOF_RECORDED_SEAMS seam_count)
if(seam_count EQUAL 0)
    message(FATAL_ERROR "${seam_list} lists no SEAM(NAME, ...) line: the recorder would sit nowhere")
endif()
set(CINDERHOOF_SEAM_WRAP_OPTIONS)
foreach(seam IN LISTS CINDERHOOF_RECORDED_SEAMS)
    list(APPEND CINDERHOOF_SEAM_WRAP_OPTIONS "-Wl,--wrap=${seam}")
endforeach()

# The recording link (the diagnostic DLL, and natively the recorder's tests and the recorded-frame
# bench): each seam's wrapped name is the recorder's form of it, which recorder.h names
# cinderhoof_recorded_NAME, so that the plug-in calls the recorder straight.
set(CINDERHOOF_RECORDING_LINK_OPTIONS ${CINDERHOOF_SEAM_WRAP_OPTIONS})
foreach(seam IN LISTS CINDERHOOF_RECORDED_SEAMS)
    list(APPEND CINDERHOOF_RECORDING_LINK_OPTIONS "-Wl,--defsym=__wrap_${seam}=cinderhoof_recorded_${seam}")
endforeach()

# The recorder's sources, the same in the diagnostic DLL and in the simulator.
set(CINDERHOOF_RECORDER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/diagnostic/recordedNatives.cpp
    ${CMAKE_SOURCE_DIR}/src/diagnostic/recorder.cpp
    ${CMAKE_SOURCE_DIR}/src/diagnostic/sha256.cpp
    ${CMAKE_SOURCE_DIR}/src/diagnostic/traceBytes.cpp)
