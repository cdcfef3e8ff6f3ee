# Makes the release archive as tools/demo does and checks what a player gets: exactly the plug-in,
# the default settings file as the plug-in writes it, a README and the diagnostic build in its own
# folder, with the version in the DLL, and
# SHA256SUMS that sha256sum -c accepts for the zip and each file in it. Whether two builds give the
# same bytes is not checked here: a DLL linked with its time stamp, zip entries dated from the build
# or modes left to the umask pass this check, and only tools/check-reproducible (a stage of
# tools/test, which must stay one) catches them.
# Usage: cmake -DASI=... -DDIAGNOSTIC=... -DSIM=... -DWORK_DIR=... -P cmake/checkRelease.cmake
get_filename_component(here "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DASI=${ASI} -DDIAGNOSTIC=${DIAGNOSTIC} -DSIM=${SIM} -DOUT_DIR=${WORK_DIR}
                        -P "${here}/package.cmake"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "packaging failed (see above)")
endif()

file(STRINGS "${here}/../VERSION" version LIMIT_COUNT 1)
set(zip "${WORK_DIR}/Cinderhoof-${version}.zip")
set(unpacked "${WORK_DIR}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${zip}" WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${zip} is not a readable zip archive")
endif()

set(problems "")
file(GLOB_RECURSE contents RELATIVE "${unpacked}" "${unpacked}/*")
list(SORT contents)
if(NOT contents STREQUAL "Cinderhoof.asi;Cinderhoof.ini;README.txt;diagnostic/CinderhoofDiagnostic.asi")
    list(APPEND problems "the archive holds [${contents}] instead of Cinderhoof.asi, Cinderhoof.ini, README.txt and "
                         "diagnostic/CinderhoofDiagnostic.asi")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${ASI}" "${unpacked}/Cinderhoof.asi" RESULT_VARIABLE differs)
if(differs)
    list(APPEND problems "Cinderhoof.asi in the archive is not the one built")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${DIAGNOSTIC}" "${unpacked}/diagnostic/CinderhoofDiagnostic.asi"
                RESULT_VARIABLE differs)
if(differs)
    list(APPEND problems "diagnostic/CinderhoofDiagnostic.asi in the archive is not the one built")
endif()

# The checksums as a player checks them: sha256sum -c beside the zip and its unpacked files, every
# line matched and no file missing.
set(checked "${WORK_DIR}/checked")
file(MAKE_DIRECTORY "${checked}")
file(COPY "${zip}" "${WORK_DIR}/SHA256SUMS" "${unpacked}/" DESTINATION "${checked}")
execute_process(COMMAND sha256sum -c --strict SHA256SUMS WORKING_DIRECTORY "${checked}"
                OUTPUT_VARIABLE sums_said ERROR_VARIABLE sums_said RESULT_VARIABLE failed)
file(STRINGS "${WORK_DIR}/SHA256SUMS" sums_lines)
list(LENGTH sums_lines sums_count)
if(failed OR NOT sums_count EQUAL 5)
    list(APPEND problems "SHA256SUMS (${sums_count} lines) does not check the zip and the four files in it:\n${sums_said}")
endif()

# Byte for byte what WritePrivateProfileStringA leaves in a new file: the rows of the plug-in's
# settings table (src/input/settings.h) in order, a key code's default in hex with two capital
# digits. Read as hex: file(READ) as text would drop the carriage returns.
set(settings_header "${here}/../src/input/settings.h")
file(STRINGS "${settings_header}" setting_rows
     REGEX "^ *{\"[^\"]+\", \"[^\"]+\", (0x[0-9A-Fa-f]+|[0-9]+), Setting::[A-Za-z]+, (true|false)},")
set(expected_ini "")
set(last_section "")
set(hex_digits "0123456789ABCDEF")
foreach(row IN LISTS setting_rows)
    string(REGEX MATCH "{\"([^\"]+)\", \"([^\"]+)\", ([0-9A-Fa-fx]+), Setting::[A-Za-z]+, (true|false)}" _ "${row}")
    set(section "${CMAKE_MATCH_1}")
    set(key "${CMAKE_MATCH_2}")
    math(EXPR value "${CMAKE_MATCH_3}")
    if(CMAKE_MATCH_4 STREQUAL "true")
        math(EXPR high "(${value} >> 4) & 15")
        math(EXPR low "${value} & 15")
        string(SUBSTRING "${hex_digits}" ${high} 1 high)
        string(SUBSTRING "${hex_digits}" ${low} 1 low)
        set(value "0x${high}${low}")
    endif()
    if(NOT section STREQUAL last_section)
        string(APPEND expected_ini "[${section}]\r\n")
        set(last_section "${section}")
    endif()
    string(APPEND expected_ini "${key}=${value}\r\n")
endforeach()
if(expected_ini STREQUAL "")
    message(FATAL_ERROR "no row of the settings table read from ${settings_header}: has its layout changed?")
endif()
string(HEX "${expected_ini}" expected_hex)
file(READ "${unpacked}/Cinderhoof.ini" ini_hex HEX)
if(NOT ini_hex STREQUAL expected_hex)
    file(READ "${unpacked}/Cinderhoof.ini" ini)
    list(APPEND problems "Cinderhoof.ini (${ini_hex}) is not the plug-in's defaults (${expected_hex}); as text:\n${ini}")
endif()

file(READ "${unpacked}/README.txt" readme)
string(LENGTH "${readme}" readme_length)
if(readme_length LESS 2000)
    list(APPEND problems "README.txt has only ${readme_length} characters")
endif()
if(NOT readme MATCHES "Cinderhoof ${version}" OR readme MATCHES "@VERSION@")
    list(APPEND problems "README.txt does not name the version ${version}")
endif()
if(NOT readme MATCHES "made from its commit[\r\n ]+[0-9a-f]+" OR readme MATCHES "@COMMIT@")
    list(APPEND problems "README.txt does not name the commit it was made from")
endif()

# Controller and handheld players need to hear that the keys are keyboard keys to be mapped onto
# buttons, or changed in the settings file. The section runs to the next heading (two blank lines);
# the archive's copy has Windows line endings.
string(REPLACE "\r\n" "\n" readme_lines "${readme}")
string(REGEX MATCH "\n\n[^\n]*[Cc]ontroller[^\n]*handheld[^\n]*\n---+\n(.*)" controller_tail "${readme_lines}")
if(NOT controller_tail)
    list(APPEND problems "README.txt lacks the section on playing with a controller or on a handheld PC")
else()
    string(FIND "${CMAKE_MATCH_1}" "\n\n\n" section_end)
    string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${section_end} controller_section)
    foreach(wanted "keyboard key" "Steam Input" "Cinderhoof.ini")
        string(FIND "${controller_section}" "${wanted}" found)
        if(found EQUAL -1)
            list(APPEND problems "README.txt's controller section does not mention \"${wanted}\"")
        endif()
    endforeach()
    string(REPLACE "\n" " " controller_words " ${controller_section} ")
    foreach(key Ctrl G T)
        if(NOT controller_words MATCHES "[^A-Za-z]${key}[^A-Za-z]")
            list(APPEND problems "README.txt's controller section does not name the key ${key}")
        endif()
    endforeach()
endif()

# The version resource's strings are UTF-16: each ASCII byte followed by a zero byte.
file(READ "${ASI}" asi_hex HEX)
foreach(wanted "Cinderhoof" "${version}" "Cinderhoof.asi" "Red Dead Redemption 2")
    string(HEX "${wanted}" wanted_hex)
    string(REGEX REPLACE "(..)" "\\100" wanted_hex "${wanted_hex}")
    string(FIND "${asi_hex}" "${wanted_hex}" found)
    if(found EQUAL -1)
        list(APPEND problems "the DLL's version resource lacks \"${wanted}\"")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${zip}:\n  ${text}")
endif()
message(STATUS "${zip}: Cinderhoof.asi (version ${version}), the default Cinderhoof.ini and README.txt")
