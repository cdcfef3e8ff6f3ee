# Makes the release: dist/Cinderhoof-<version>.zip with the plug-in, the Cinderhoof.ini that its own
# start-up writes (played in the simulator), the players' README.txt and, in a folder of its own,
# the diagnostic build that records a trace (diagnostic/CinderhoofDiagnostic.asi), and
# dist/SHA256SUMS for the zip and each file in it. One commit gives the same bytes in any folder, at
# any time, for any user. The version and README.txt come from the source tree this script belongs to.
# Usage: cmake -DASI=Cinderhoof.asi -DDIAGNOSTIC=CinderhoofDiagnostic.asi -DSIM=cinderhoof-sim -DOUT_DIR=dist
#        -P cmake/package.cmake
foreach(input ASI DIAGNOSTIC SIM OUT_DIR)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "package.cmake needs -D${input}=...; see the usage at the top of the script")
    endif()
endforeach()
if(NOT EXISTS "${ASI}")
    message(FATAL_ERROR "${ASI} is missing: build the plug-in first (cmake --preset windows && cmake --build --preset windows)")
endif()
if(NOT EXISTS "${DIAGNOSTIC}")
    message(FATAL_ERROR "${DIAGNOSTIC} is missing: build the diagnostic DLL first (cmake --build --preset windows --target CinderhoofDiagnostic)")
endif()
if(NOT EXISTS "${SIM}")
    message(FATAL_ERROR "${SIM} is missing: build the simulator first (cmake --preset host && cmake --build --preset host --target cinderhoof-sim, or the windows preset's cinderhoof-sim.exe)")
endif()
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(ZIP zip)
if(NOT ZIP)
    message(FATAL_ERROR "zip is missing: tools/setup installs it (Debian package zip)")
endif()

# The commit the release is made from, named in README.txt ("-dirty" when files differ from it), and
# the date the archive gives its files: SOURCE_DATE_EPOCH when the builder sets it, else the
# commit's, so that the bytes depend on the commit alone. A zip cannot hold dates before 1980.
set(zip_epoch 315532800)
execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE git_said RESULT_VARIABLE no_git)
if(NOT no_git AND commit_date MATCHES "^[0-9]+$")
    execute_process(COMMAND git -C "${source_dir}" describe --always --dirty --abbrev=40
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE git_said RESULT_VARIABLE no_git)
endif()
if(no_git OR NOT commit_date MATCHES "^[0-9]+$")
    string(STRIP "${git_said}" git_said)
    set(commit "an unknown commit")
    set(commit_date ${zip_epoch})
    set(no_git_reason "git could not read the last commit of ${source_dir} (${git_said})")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(source_date "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT source_date MATCHES "^[0-9]+$" OR source_date LESS zip_epoch)
        message(FATAL_ERROR "SOURCE_DATE_EPOCH=${source_date} is not a date a zip can hold: give seconds since 1970, at least ${zip_epoch} (1980-01-01)")
    endif()
    if(NOT source_date EQUAL commit_date)
        message(STATUS "the archive's files are dated from SOURCE_DATE_EPOCH=${source_date}, not from the last commit (${commit_date}): unset it to make the release as published")
    endif()
else()
    set(source_date ${commit_date})
    if(no_git_reason)
        message(STATUS "${no_git_reason}: the archive's files are dated 1980-01-01. To rebuild a release byte "
                       "for byte, build it from a git clone, or set SOURCE_DATE_EPOCH to its commit's date (git log -1 --format=%ct)")
    endif()
endif()

file(STRINGS "${source_dir}/VERSION" version LIMIT_COUNT 1)
get_filename_component(out_dir "${OUT_DIR}" ABSOLUTE)
set(stage "${out_dir}/Cinderhoof-${version}")
set(zip_name "Cinderhoof-${version}.zip")
set(zip "${out_dir}/${zip_name}")
set(sums "${out_dir}/SHA256SUMS")
file(REMOVE_RECURSE "${stage}")
file(REMOVE "${zip}" "${sums}")
file(MAKE_DIRECTORY "${stage}")

file(COPY_FILE "${ASI}" "${stage}/Cinderhoof.asi")
file(MAKE_DIRECTORY "${stage}/diagnostic")
file(COPY_FILE "${DIAGNOSTIC}" "${stage}/diagnostic/CinderhoofDiagnostic.asi")

# The Windows build of cinderhoof-sim (the windows preset's own) runs under Wine.
set(sim_launcher "")
if(SIM MATCHES "\\.exe$")
    set(sim_launcher wine)
endif()
execute_process(COMMAND ${sim_launcher} "${SIM}" default-ini "${stage}/Cinderhoof.ini" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cinderhoof-sim could not write the default Cinderhoof.ini (see above)")
endif()

# Players open it in Notepad: Windows line endings, and the version and commit filled in.
file(READ "${source_dir}/docs/README.txt" readme)
string(REPLACE "@VERSION@" "${version}" readme "${readme}")
string(REPLACE "@COMMIT@" "${commit}" readme "${readme}")
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE "${stage}/README.txt" "${readme}")

# What a zip keeps of a file besides its bytes is made the same for every build: its mode, its
# date, and the order of the entries. -X leaves out the owner's ids and the extra time fields; a
# zip holds local time, so the date is written in UTC whatever the builder's time zone; and zip's
# own defaults from the environment (ZIP, ZIPOPT) are set aside.
set(contents Cinderhoof.asi Cinderhoof.ini README.txt diagnostic/CinderhoofDiagnostic.asi)
foreach(name IN LISTS contents)
    file(CHMOD "${stage}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND touch -d "@${source_date}" "${stage}/${name}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not set the date of ${stage}/${name} (see above)")
    endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=ZIP --unset=ZIPOPT TZ=UTC0 LC_ALL=C "${ZIP}" -q -X -D "${zip}" ${contents}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not write ${zip}: check that ${out_dir} is writable")
endif()

# One line per file in the form sha256sum -c reads: the archive, then what it holds.
file(SHA256 "${zip}" hash)
set(lines "${hash}  ${zip_name}\n")
foreach(name IN LISTS contents)
    file(SHA256 "${stage}/${name}" hash)
    string(APPEND lines "${hash}  ${name}\n")
endforeach()
file(WRITE "${sums}" "${lines}")

file(REMOVE_RECURSE "${stage}")
message(STATUS "release archive: ${zip}, checksums: ${sums}")
