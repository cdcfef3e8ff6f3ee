# The key records' lock in the shipped build, read from its instructions: taking it must be one
# atomic read-modify-write of the lock word (xchg with memory, or lock cmpxchg), never a load and
# then a plain store, which lets a key message and the script both go in.
# Usage: cmake -DOBJDUMP=... "-DOBJECTS=<the shipped DLL's object files>" -P takeLockInstructions.cmake
set(object "")
foreach(candidate IN LISTS OBJECTS)
    if(candidate MATCHES "windowsPlatform\\.cpp\\.obj$")
        set(object "${candidate}")
    endif()
endforeach()
if(NOT object)
    message(FATAL_ERROR "the Windows backend's object is not among ${OBJECTS}: is the Windows build complete?")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/functionInstructions.cmake)
readFunctionInstructions(${object})
set(body "${body_platformTakeLock}")
if(NOT body)
    message(FATAL_ERROR "platformTakeLock is missing from ${object}")
endif()

set(atomic FALSE)
set(problems "")
foreach(text IN LISTS body)
    # "xchg %ax,%ax" is padding; an exchange with memory is locked whether or not it says so.
    if(text MATCHES "^xchg [^(]*\\(" OR text MATCHES "^lock cmpxchg[bwlq]? .*\\(")
        set(atomic TRUE)
    elseif(text MATCHES "^mov[a-z]* [^(]*,[^,]*\\(%(r[a-z0-9]+)\\)$" AND NOT CMAKE_MATCH_1 MATCHES "^r[sb]p$")
        list(APPEND problems "a plain store to the lock word: ${text}")
    endif()
endforeach()
if(NOT atomic)
    list(APPEND problems "no atomic exchange (xchg with memory, or lock cmpxchg)")
endif()
string(REPLACE ";" "\n    " shown "${body}")
if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "taking a key record's lock in the shipped build is not one atomic step:\n  ${problems}\n"
                        "  platformTakeLock:\n    ${shown}\n"
                        "See src/platform/windowsPlatform.cpp: a key message and the script could both take the lock.")
endif()
message(STATUS "platformTakeLock takes the lock in one atomic step:\n    ${shown}")
