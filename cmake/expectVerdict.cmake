# The one check of a command's verdict for the command-line scripts: its exit code must be CODE and
# its output ALL must hold WANTED (a regular expression) and not UNWANTED (none when empty); a miss is
# appended to the caller's `failures`, named NAME, with the output.
function(expectVerdict name code wanted unwanted result all)
    if(NOT result STREQUAL "${code}")
        list(APPEND failures "${name}: exit code ${result}, not ${code}:\n${all}")
    elseif(NOT all MATCHES "${wanted}")
        list(APPEND failures "${name}: the output lacks \"${wanted}\":\n${all}")
    elseif(NOT unwanted STREQUAL "" AND all MATCHES "${unwanted}")
        list(APPEND failures "${name}: the output holds \"${unwanted}\":\n${all}")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()
