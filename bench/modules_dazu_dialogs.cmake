# The DAZU calibration dialogs: the standard's live value, the reading of a standards folder
# and the GS610 set-up's OK on the simulated bus.
if(TARGET DazuDialogs AND TARGET GpibSim)
  add_executable(bench_dazu_dialogs ${CMAKE_CURRENT_LIST_DIR}/dazu_dialogs_bench.cpp)
  target_link_libraries(bench_dazu_dialogs PRIVATE DazuDialogs GPIB-32 GpibSim benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_dazu_dialogs PRIVATE ${PROJECT_SOURCE_DIR})
endif()
