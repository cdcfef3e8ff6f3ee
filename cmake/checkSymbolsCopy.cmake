# The copy of the shipped DLL with symbols leads a fault's offset to a function and a line: its code
# is the shipped DLL's byte for byte at the same place, and addr2line names a function of ours with
# its source line at an offset into that code.
# Usage: cmake -DASI=Cinderhoof.asi -DSYMBOLS=Cinderhoof.symbols.asi -DOBJCOPY=... -DOBJDUMP=... -DADDR2LINE=...
#              -DWORK_DIR=... -P cmake/checkSymbolsCopy.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")
foreach(file IN ITEMS ASI SYMBOLS)
    execute_process(COMMAND "${OBJCOPY}" -O binary --only-section=.text "${${file}}" "${WORK_DIR}/${file}.text"
                    RESULT_VARIABLE copied)
    execute_process(COMMAND "${OBJDUMP}" -h "${${file}}" OUTPUT_VARIABLE sections)
    string(REGEX MATCH "\\.text +[0-9a-f]+ +([0-9a-f]+)" ignored "${sections}")
    set(${file}_at "${CMAKE_MATCH_1}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/ASI.text" "${WORK_DIR}/SYMBOLS.text"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0 OR ASI_at STREQUAL "" OR NOT ASI_at STREQUAL SYMBOLS_at)
    list(APPEND failures "the code of ${SYMBOLS} is not that of ${ASI} at the same address (${SYMBOLS_at}, ${ASI_at})")
endif()
# A function of the plug-in's, looked up as a fault's offset would be: image base + offset.
execute_process(COMMAND "${OBJDUMP}" -t "${SYMBOLS}" OUTPUT_VARIABLE symbols)
string(REGEX MATCH "0x([0-9a-f]+) _Z[A-Za-z0-9_]*absorbBullets" ignored "${symbols}")
set(address "${CMAKE_MATCH_1}")
if(address STREQUAL "")
    list(APPEND failures "no absorbBullets among the symbols of ${SYMBOLS}")
else()
    # Symbols count from the start of .text; addr2line takes the image base plus the offset run --asi prints.
    math(EXPR inside "0x${SYMBOLS_at} + 0x${address} + 4" OUTPUT_FORMAT HEXADECIMAL)
    execute_process(COMMAND "${ADDR2LINE}" -f -C -e "${SYMBOLS}" ${inside} OUTPUT_VARIABLE place)
    if(NOT place MATCHES "absorbBullets[^\n]*\n[^\n]*src/combat/bulletAbsorption\\.cpp:[1-9][0-9]*")
        list(APPEND failures "addr2line does not lead ${inside} to absorbBullets and its line:\n${place}")
    endif()
endif()
if(failures)
    string(JOIN "\n" report ${failures})
    message(FATAL_ERROR "${report}")
endif()
