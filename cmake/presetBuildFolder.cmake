# The build folder CMakePresets.json gives a configure preset, so that one build can name another's
# programs without a path written twice.

# cinderhoof_preset_build_folder(PRESET OUT): sets OUT to PRESET's binaryDir, its macros expanded.
function(cinderhoof_preset_build_folder preset out)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CMakePresets.json)
    file(READ ${CMAKE_SOURCE_DIR}/CMakePresets.json presets)
    string(JSON preset_count LENGTH "${presets}" configurePresets)
    math(EXPR last_preset "${preset_count} - 1")
    foreach(index RANGE ${last_preset})
        string(JSON preset_name GET "${presets}" configurePresets ${index} name)
        if(preset_name STREQUAL preset)
            string(JSON folder GET "${presets}" configurePresets ${index} binaryDir)
            string(REPLACE "\${sourceDir}" "${CMAKE_SOURCE_DIR}" folder "${folder}")
            string(REPLACE "\${presetName}" "${preset}" folder "${folder}")
            set(${out} "${folder}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "CMakePresets.json has no configure preset '${preset}' with a binaryDir: add it back, "
                        "or name the program's path in the cache variable that asked for it")
endfunction()
