# The native build: the simulator, the tests and the benchmarks.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The simulated host and game world, its platform backend, its scenario files and the reports on a run.
file(GLOB sim_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/sim/host/*.cpp
    ${CMAKE_SOURCE_DIR}/sim/natives/*.cpp
    ${CMAKE_SOURCE_DIR}/sim/record/*.cpp
    ${CMAKE_SOURCE_DIR}/sim/platform/*.cpp
    ${CMAKE_SOURCE_DIR}/sim/scenario/*.cpp
    ${CMAKE_SOURCE_DIR}/sim/report/*.cpp
    ${CMAKE_SOURCE_DIR}/sim/world/*.cpp)
add_library(cinderhoof_sim STATIC ${sim_sources})
target_include_directories(cinderhoof_sim PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(cinderhoof_sim PUBLIC cinderhoof_plugin Threads::Threads)
cinderhoof_warnings(cinderhoof_sim)

# cinderhoof-sim, the command that plays scenario files.
file(GLOB cli_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/cli/*.cpp)
if(cli_sources)
    add_executable(cinderhoof-sim ${cli_sources})
    target_link_libraries(cinderhoof-sim PRIVATE cinderhoof_sim)
    cinderhoof_warnings(cinderhoof-sim)
endif()

enable_testing()
add_subdirectory(tests)
add_subdirectory(tests/chaos)

find_package(benchmark QUIET)
if(benchmark_FOUND AND NOT CINDERHOOF_SANITIZE AND EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
