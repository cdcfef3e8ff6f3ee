# The native build: the simulator, the tests and the benchmarks.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The simulated host and game world, and cinderhoof-sim, the command that plays scenario files.
add_subdirectory(sim)

enable_testing()
add_subdirectory(tests)
add_subdirectory(tests/chaos)
add_subdirectory(tests/replay)

find_package(benchmark QUIET)
if(benchmark_FOUND AND NOT CINDERHOOF_SANITIZE AND EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
