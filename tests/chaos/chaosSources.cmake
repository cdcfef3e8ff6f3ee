# The chaos run for both builds: its sources (the native chaos binary and the Wine one each add their
# target, chaosProgram.h) and the split of its seeds over processes that ctest runs side by side.
set(chaos_run_sources)
foreach(name chaosRun eventTiming faultEvents frameCalls frameChecks keyEvents midFrameActions modelSlots
             pedEvents playerEvents quietTail runFrame runReport settingsEvents settingsTexts traceAccount)
    list(APPEND chaos_run_sources ${CMAKE_SOURCE_DIR}/tests/chaos/${name}.cpp)
endforeach()
list(APPEND chaos_run_sources ${CMAKE_SOURCE_DIR}/tests/chaos/chaosMain.cpp)

# chaos_seed_ranges(OUT TOTAL_FRAMES FRAMES_PER_SEED SHARDS FIRST_SEED): the seeds that make up
# TOTAL_FRAMES frames of FRAMES_PER_SEED each, from FIRST_SEED on, in at most SHARDS ranges of near
# equal length, as a list of FIRST-LAST.
function(chaos_seed_ranges out total_frames frames_per_seed shards first_seed)
    math(EXPR seeds "(${total_frames} + ${frames_per_seed} - 1) / ${frames_per_seed}")
    if(seeds LESS shards)
        set(shards ${seeds})
    endif()
    if(shards LESS 1)
        message(FATAL_ERROR "the chaos run has no seed to play: give it frames and at least one shard")
    endif()
    math(EXPR last_shard "${shards} - 1")
    set(ranges)
    foreach(shard RANGE ${last_shard})
        math(EXPR first "${first_seed} + ${seeds} * ${shard} / ${shards}")
        math(EXPR last "${first_seed} + ${seeds} * (${shard} + 1) / ${shards} - 1")
        list(APPEND ranges ${first}-${last})
    endforeach()
    set(${out} ${ranges} PARENT_SCOPE)
endfunction()
