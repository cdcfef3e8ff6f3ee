# The native build: the simulator, the tests and the benchmarks.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The simulated host and game world, with its platform backend.
add_library(cinderhoof_sim STATIC
    sim/host/nativeTable.cpp
    sim/host/pluginLink.cpp
    sim/host/simHost.cpp
    sim/host/trace.cpp
    sim/platform/iniFile.cpp
    sim/platform/simPlatform.cpp
    sim/world/actorNatives.cpp
    sim/world/combatNatives.cpp
    sim/world/effectNatives.cpp
    sim/world/geometry.cpp
    sim/world/handlerSupport.cpp
    sim/world/world.cpp
)
target_include_directories(cinderhoof_sim PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(cinderhoof_sim PUBLIC cinderhoof_plugin Threads::Threads)
cinderhoof_warnings(cinderhoof_sim)

enable_testing()
add_subdirectory(tests)

find_package(benchmark QUIET)
if(benchmark_FOUND AND NOT CINDERHOOF_SANITIZE AND EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
