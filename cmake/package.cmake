# Makes the release archive dist/Cinderhoof-<version>.zip: the plug-in, the Cinderhoof.ini that
# its own start-up writes (played in the simulator), and the players' README.txt.
# Usage: cmake -DASI=Cinderhoof.asi -DSIM=cinderhoof-sim -DREADME=docs/README.txt
#              -DVERSION_FILE=VERSION -DOUT_DIR=dist -P cmake/package.cmake
foreach(input ASI SIM README VERSION_FILE OUT_DIR)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "package.cmake needs -D${input}=...; see the usage at the top of the script")
    endif()
endforeach()
if(NOT EXISTS "${ASI}")
    message(FATAL_ERROR "${ASI} is missing: build the plug-in first (cmake --preset windows && cmake --build --preset windows)")
endif()
if(NOT EXISTS "${SIM}")
    message(FATAL_ERROR "${SIM} is missing: build the simulator first (cmake --preset host && cmake --build --preset host --target cinderhoof-sim, or the windows preset's cinderhoof-sim.exe)")
endif()

file(STRINGS "${VERSION_FILE}" version LIMIT_COUNT 1)
get_filename_component(out_dir "${OUT_DIR}" ABSOLUTE)
set(stage "${out_dir}/Cinderhoof-${version}")
set(zip "${out_dir}/Cinderhoof-${version}.zip")
file(REMOVE_RECURSE "${stage}")
file(REMOVE "${zip}")
file(MAKE_DIRECTORY "${stage}")

file(COPY_FILE "${ASI}" "${stage}/Cinderhoof.asi")

# The Windows build of cinderhoof-sim (the windows preset's own) runs under Wine.
set(sim_launcher "")
if(SIM MATCHES "\\.exe$")
    set(sim_launcher wine)
endif()
execute_process(COMMAND ${sim_launcher} "${SIM}" default-ini "${stage}/Cinderhoof.ini" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cinderhoof-sim could not write the default Cinderhoof.ini (see above)")
endif()

# Players open it in Notepad: Windows line endings, and the version filled in.
file(READ "${README}" readme)
string(REPLACE "@VERSION@" "${version}" readme "${readme}")
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE "${stage}/README.txt" "${readme}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip Cinderhoof.asi Cinderhoof.ini README.txt
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not write ${zip}: check that ${out_dir} is writable")
endif()
file(REMOVE_RECURSE "${stage}")
message(STATUS "release archive: ${zip}")
