# The instructions of every function in an object file, as objdump shows them, for the checks that
# read the shipped build's code instead of timing it.

# readFunctionInstructions(OBJECT): with OBJDUMP set, one list of normalised lines per function in
# variables body_NAME (NAME as the object names it). Addresses are left out, jump targets are taken
# relative to their function, and the relocation under a call names the function it calls.
macro(readFunctionInstructions object)
    execute_process(COMMAND ${OBJDUMP} -d -r --no-show-raw-insn ${object}
                    OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "objdump could not read ${object}: is the Windows build complete?")
    endif()

    string(REPLACE ";" "," dump "${dump}")
    string(REPLACE "\n" ";" lines "${dump}")
    set(current "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[0-9a-f]+ <([A-Za-z0-9_]+)>:$")
            set(current "${CMAKE_MATCH_1}")
            set(body_${current} "")
        elseif(current AND line MATCHES "^ +[0-9a-f]+:[ \t]+(.*)$")
            set(text "${CMAKE_MATCH_1}")
            # "call 13 <byHand3+0x13>" keeps only what does not depend on where the function lies.
            string(REGEX REPLACE "[0-9a-f]+ <[A-Za-z0-9_.]+\\+(0x[0-9a-f]+)>" "<+\\1>" text "${text}")
            string(REGEX REPLACE "[0-9a-f]+ <[A-Za-z0-9_.]+>" "<>" text "${text}")
            string(REGEX REPLACE "[ \t]+" " " text "${text}")
            list(APPEND body_${current} "${text}")
        elseif(current AND line MATCHES "^[ \t]+[0-9a-f]+: ([A-Za-z0-9_]+)[ \t]+(.*)$")
            # The relocation under a call names the function it calls.
            list(APPEND body_${current} "  -> ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
        endif()
    endforeach()
endmacro()
