# Plays a scenario with its SVG picture, renders the picture with rsvg-convert (which refuses
# malformed SVG) and checks that the PNG has the picture's size and far more in it than a blank page.
# Usage: cmake -DSIM=cinderhoof-sim -DRSVG=rsvg-convert -DSCENARIO=... -DWORK_DIR=... -P cmake/checkPicture.cmake
if(NOT RSVG OR NOT EXISTS "${RSVG}")
    message(FATAL_ERROR "rsvg-convert is missing: install librsvg2-bin (tools/setup does)")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(svg "${WORK_DIR}/picture.svg")
execute_process(COMMAND "${SIM}" run "${SCENARIO}" --quiet --svg "${svg}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cinderhoof-sim could not play ${SCENARIO} (see above)")
endif()

file(READ "${svg}" text)
foreach(wanted "time (s)" "counter (bullets)" "<polyline" "transformation sequence" "bullet spat")
    string(FIND "${text}" "${wanted}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${svg} lacks \"${wanted}\": an axis, the counter's line or the legend is missing")
    endif()
endforeach()
if(NOT text MATCHES "<svg[^>]* width=\"([0-9]+)\" height=\"([0-9]+)\"")
    message(FATAL_ERROR "${svg} does not give its width and height")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})

# render NAME: rsvg-convert NAME.svg to NAME.png; its size in bytes lands in NAME_size.
function(render name)
    execute_process(COMMAND "${RSVG}" "${WORK_DIR}/${name}.svg" -o "${WORK_DIR}/${name}.png"
                    RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed)
        message(FATAL_ERROR "rsvg-convert cannot render ${name}.svg: ${error}")
    endif()
    file(SIZE "${WORK_DIR}/${name}.png" size)
    set(${name}_size ${size} PARENT_SCOPE)
endfunction()

render(picture)
# The PNG header: the signature, then the IHDR chunk with width and height as 32-bit big-endian.
file(READ "${WORK_DIR}/picture.png" header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 8 png_width)
string(SUBSTRING "${header}" 40 8 png_height)
math(EXPR png_width "0x${png_width}")
math(EXPR png_height "0x${png_height}")
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT png_width EQUAL width OR NOT png_height EQUAL height)
    message(FATAL_ERROR "the render is not a ${width}x${height} PNG (signature ${signature}, ${png_width}x${png_height})")
endif()

# A page of one colour compresses to almost nothing; the picture's lanes, text and markers do not.
file(WRITE "${WORK_DIR}/blank.svg"
     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"${width}\" height=\"${height}\"><rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/></svg>\n")
render(blank)
math(EXPR least "${blank_size} * 5")
if(picture_size LESS least)
    message(FATAL_ERROR "the picture renders to ${picture_size} bytes, hardly more than a blank page (${blank_size} bytes)")
endif()
message(STATUS "${svg}: renders to a ${width}x${height} PNG of ${picture_size} bytes (a blank page: ${blank_size})")
