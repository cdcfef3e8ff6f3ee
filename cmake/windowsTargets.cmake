# The Windows build: the shipped Cinderhoof.asi; the simulator's stand-in ScriptHookRDR2.dll and
# cinderhoof-sim.exe (sim/); and the Wine suite (tests/wine/).
find_program(CINDERHOOF_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
find_program(CINDERHOOF_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
# Every program and DLL in one folder, the build's own: Windows looks for a program's DLLs beside it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The project's own Wine prefix, which every Wine test runs in (and tools/bench, and `run --asi`
# unless WINEPREFIX names another): never the prefix a user's own Wine programs use. One for all of
# this user's clones, in their cache folder, as making one takes about half a minute and 700 MB;
# the suite never starts or stops its server (tests/wine/holdPrefix.sh), so clones can share it.
# The cache folder is the one every tool uses (tools/cache-folder), looked up by
# tests/wine/inProjectPrefix.sh as each test starts, so a changed CINDERHOOF_CACHE needs no new
# configure: `${in_project_prefix} COMMAND...` runs a command there.
set(in_project_prefix sh ${CMAKE_SOURCE_DIR}/tests/wine/inProjectPrefix.sh)

# No DLL a player would lack: the C++ runtime and its helpers are linked in.
set(static_runtime -static -static-libgcc -static-libstdc++)
# The shipped DLL is stripped and exports nothing. Any build of one commit gives the same bytes: no
# link time (the PE header's and the export directory's time stamps are 0), and the usual image base
# 0x180000000 rather than one hashed from the output path the linker is given. Windows moves it
# anyway (dynamic base).
set(asi_link_options ${static_runtime} -s -Wl,--exclude-all-symbols -Wl,--no-insert-timestamp
    -Wl,--disable-auto-image-base)

# The import library for the script host, mapping our plain names onto its decorated exports.
set(scripthook_implib ${CMAKE_CURRENT_BINARY_DIR}/libScriptHookRDR2.a)
add_custom_command(
    OUTPUT ${scripthook_implib}
    COMMAND ${CINDERHOOF_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/src/host/scriptHook.def -l ${scripthook_implib}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/host/scriptHook.def
    COMMENT "Import library for ScriptHookRDR2.dll")
add_custom_target(scripthook_implib_file DEPENDS ${scripthook_implib})
add_library(scripthook_import STATIC IMPORTED)
set_target_properties(scripthook_import PROPERTIES IMPORTED_LOCATION ${scripthook_implib})
add_dependencies(scripthook_import scripthook_implib_file)

# The version resource: product name, description and the version from VERSION.
enable_language(RC)
configure_file(${CMAKE_SOURCE_DIR}/src/plugin/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)

# What the DLL adds to the plug-in library: the entry point, the Windows backend, the version.
set(asi_sources ${CMAKE_SOURCE_DIR}/src/plugin/dllMain.cpp ${CMAKE_SOURCE_DIR}/src/platform/windowsPlatform.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
add_library(Cinderhoof SHARED ${asi_sources})
set_target_properties(Cinderhoof PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME Cinderhoof)
target_link_libraries(Cinderhoof PRIVATE cinderhoof_plugin scripthook_import)
target_link_options(Cinderhoof PRIVATE ${asi_link_options})
cinderhoof_warnings(Cinderhoof)

# The diagnostic build, CinderhoofDiagnostic.asi: the same plug-in library and Windows backend,
# linked with the recorder between them and the host (cmake/recordedSeams.cmake). It records the
# game's answers into Cinderhoof-trace.bin, which `cinderhoof-sim replay` plays the native build on.
include(${CMAKE_SOURCE_DIR}/cmake/recordedSeams.cmake)
configure_file(${CMAKE_SOURCE_DIR}/src/diagnostic/diagnosticVersion.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/diagnosticVersion.rc @ONLY)
add_library(CinderhoofDiagnostic SHARED ${CMAKE_SOURCE_DIR}/src/plugin/dllMain.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/windowsPlatform.cpp ${CMAKE_CURRENT_BINARY_DIR}/diagnosticVersion.rc
    ${CINDERHOOF_RECORDER_SOURCES}
    ${CMAKE_SOURCE_DIR}/src/diagnostic/windowsModule.cpp)
set_target_properties(CinderhoofDiagnostic PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME CinderhoofDiagnostic)
target_link_libraries(CinderhoofDiagnostic PRIVATE cinderhoof_plugin scripthook_import)
target_link_options(CinderhoofDiagnostic PRIVATE ${asi_link_options} ${CINDERHOOF_RECORDING_LINK_OPTIONS})
cinderhoof_warnings(CinderhoofDiagnostic)

enable_testing()
add_test(NAME import-table
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CINDERHOOF_OBJDUMP} -DFILE=$<TARGET_FILE:Cinderhoof>
            -DDEF=${CMAKE_SOURCE_DIR}/src/host/scriptHook.def -P ${CMAKE_SOURCE_DIR}/cmake/checkImports.cmake)

# The release archive as tools/demo makes it, checked file by file. Its default Cinderhoof.ini
# comes from this build's own cinderhoof-sim.exe under Wine, so no native build is needed.
add_test(NAME release-zip
    COMMAND ${in_project_prefix} ${CMAKE_COMMAND} -DASI=$<TARGET_FILE:Cinderhoof> -DDIAGNOSTIC=$<TARGET_FILE:CinderhoofDiagnostic>
            -DSIM=$<TARGET_FILE:cinderhoof-sim-windows>
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/release-check -P ${CMAKE_SOURCE_DIR}/cmake/checkRelease.cmake)
set_tests_properties(release-zip PROPERTIES FIXTURES_REQUIRED wine_server)

# The same DLL linked with its time stamp put back, for proving that tools/check-reproducible
# catches a build that differs.
set(planted_link_options ${asi_link_options})
list(REMOVE_ITEM planted_link_options -Wl,--no-insert-timestamp)
add_library(planted_timestamp SHARED ${asi_sources})
set_target_properties(planted_timestamp PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME Cinderhoof
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted-timestamp
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted-timestamp)
target_link_libraries(planted_timestamp PRIVATE cinderhoof_plugin scripthook_import)
target_link_options(planted_timestamp PRIVATE ${planted_link_options})
cinderhoof_warnings(planted_timestamp)
add_test(NAME release-planted-timestamp
    COMMAND ${in_project_prefix} ${CMAKE_COMMAND} -DASI=$<TARGET_FILE:Cinderhoof> -DDIAGNOSTIC=$<TARGET_FILE:CinderhoofDiagnostic>
            -DPLANTED=$<TARGET_FILE:planted_timestamp>
            -DSIM=$<TARGET_FILE:cinderhoof-sim-windows>
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/planted-timestamp-check -P ${CMAKE_SOURCE_DIR}/cmake/checkPlantedTimestamp.cmake)
set_tests_properties(release-planted-timestamp PROPERTIES FIXTURES_REQUIRED wine_server)

# The shipped DLL with its symbols and line tables beside it, Cinderhoof.symbols.asi, for looking up
# the offset of a fault that `run --asi` reports (docs/checking-a-dll.md). The plug-in compiled again
# with -g, which changes no instruction, linked in the same order without -s: its code lies at the
# same offsets byte for byte, which the test symbols-copy checks.
get_target_property(symbols_plugin_sources cinderhoof_plugin SOURCES)
get_target_property(symbols_plugin_options cinderhoof_plugin COMPILE_OPTIONS)
list(TRANSFORM symbols_plugin_sources PREPEND ${CMAKE_SOURCE_DIR}/)
add_library(cinderhoof_plugin_symbols STATIC ${symbols_plugin_sources})
target_include_directories(cinderhoof_plugin_symbols PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(cinderhoof_plugin_symbols PRIVATE ${symbols_plugin_options} -g)
cinderhoof_warnings(cinderhoof_plugin_symbols)
set(symbols_link_options ${asi_link_options})
list(REMOVE_ITEM symbols_link_options -s)
add_library(Cinderhoof_symbols SHARED ${asi_sources})
set_target_properties(Cinderhoof_symbols PROPERTIES PREFIX "" SUFFIX ".asi" OUTPUT_NAME Cinderhoof.symbols)
target_compile_options(Cinderhoof_symbols PRIVATE -g)
target_link_libraries(Cinderhoof_symbols PRIVATE cinderhoof_plugin_symbols scripthook_import)
target_link_options(Cinderhoof_symbols PRIVATE ${symbols_link_options})
cinderhoof_warnings(Cinderhoof_symbols)
find_program(CINDERHOOF_OBJCOPY NAMES x86_64-w64-mingw32-objcopy REQUIRED)
find_program(CINDERHOOF_ADDR2LINE NAMES x86_64-w64-mingw32-addr2line REQUIRED)
add_test(NAME symbols-copy
    COMMAND ${CMAKE_COMMAND} -DASI=$<TARGET_FILE:Cinderhoof> -DSYMBOLS=$<TARGET_FILE:Cinderhoof_symbols>
            -DOBJCOPY=${CINDERHOOF_OBJCOPY} -DOBJDUMP=${CINDERHOOF_OBJDUMP} -DADDR2LINE=${CINDERHOOF_ADDR2LINE}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/symbols-check -P ${CMAKE_SOURCE_DIR}/cmake/checkSymbolsCopy.cmake)

add_subdirectory(sim)
add_subdirectory(tests/codegen)
add_subdirectory(tests/wine)
add_subdirectory(tests/replay)
