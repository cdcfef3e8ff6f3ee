# The compiler refuses a wrapper that does not fit its native's row: tests/codegen/wrapperShapes.cpp
# compiled once per case, case 0 (a wrapper that fits) cleanly and every other with the
# static_assert's words. Included by the native and the Windows test suites, for each compiler.
set(wrapper_shapes_source ${CMAKE_SOURCE_DIR}/tests/codegen/wrapperShapes.cpp)
set(wrapper_shapes_compile ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
    -I${CMAKE_SOURCE_DIR}/src ${wrapper_shapes_source})
add_test(NAME wrapper-shapes.fitting COMMAND ${wrapper_shapes_compile} -DWRAPPER_CASE=0)
foreach(shape_case RANGE 1 8)
    add_test(NAME wrapper-shapes.refused_${shape_case} COMMAND ${wrapper_shapes_compile} -DWRAPPER_CASE=${shape_case})
    set_tests_properties(wrapper-shapes.refused_${shape_case} PROPERTIES
        PASS_REGULAR_EXPRESSION "(do|does) not match the native's (letters|result) in nativeList.h")
endforeach()
