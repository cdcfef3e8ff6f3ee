# The native build: the simulator, the tests and the benchmarks.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The simulated host and game world, its platform backend and its scenario files, with the native
# script driver.
include(${CMAKE_SOURCE_DIR}/cmake/simSources.cmake)
add_library(cinderhoof_sim STATIC ${cinderhoof_sim_sources} ${CMAKE_SOURCE_DIR}/sim/host/threadDriver.cpp)
target_include_directories(cinderhoof_sim PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(cinderhoof_sim PUBLIC cinderhoof_plugin Threads::Threads)
cinderhoof_warnings(cinderhoof_sim)

# cinderhoof-sim, the command that plays scenario files.
file(GLOB cli_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/cli/*.cpp)
if(cli_sources)
    add_executable(cinderhoof-sim ${cli_sources})
    target_link_libraries(cinderhoof-sim PRIVATE cinderhoof_sim)
    # `run --asi` hands the run to the Windows build under Wine; this is where the windows preset puts it.
    target_compile_definitions(cinderhoof-sim PRIVATE
        CINDERHOOF_WINDOWS_SIM_DEFAULT="${CMAKE_SOURCE_DIR}/build/windows/tests/wine/cinderhoof-sim.exe")
    cinderhoof_warnings(cinderhoof-sim)
endif()

enable_testing()
add_subdirectory(tests)
add_subdirectory(tests/chaos)

find_package(benchmark QUIET)
if(benchmark_FOUND AND NOT CINDERHOOF_SANITIZE AND EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
