# The simulator's core, one list for the native library and the Windows stand-in host: every source
# in these folders. The script driver is the one file chosen per build (a thread natively, a fiber in
# the stand-in), so it is left to the caller.
set(cinderhoof_sim_folders record world natives host platform scenario report)
set(cinderhoof_sim_sources)
foreach(folder IN LISTS cinderhoof_sim_folders)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/${folder}/*.cpp)
    list(APPEND cinderhoof_sim_sources ${folder_sources})
endforeach()
list(REMOVE_ITEM cinderhoof_sim_sources ${CMAKE_SOURCE_DIR}/sim/host/threadDriver.cpp)
