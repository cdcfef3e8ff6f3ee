# Warnings are errors in our own code, under gcc (the native and mingw-w64 builds) and clang alike.
function(cinderhoof_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wnon-virtual-dtor -Werror)
endfunction()
