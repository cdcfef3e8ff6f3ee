# The chaos run's sources, shared by the native chaos binary and the Wine one (which brings its own
# target and main).
set(chaos_run_sources)
foreach(name chaosRun eventTiming faultEvents frameCalls frameChecks keyEvents midFrameActions modelSlots
             pedEvents playerEvents quietTail runFrame runReport settingsEvents settingsTexts traceAccount)
    list(APPEND chaos_run_sources ${CMAKE_SOURCE_DIR}/tests/chaos/${name}.cpp)
endforeach()
