# The DAZU data set's quantities and instrument operations.
if(TARGET DazuSet AND TARGET GpibSim)
  add_executable(bench_dazu_set ${CMAKE_CURRENT_LIST_DIR}/dazu_set_bench.cpp)
  target_link_libraries(bench_dazu_set PRIVATE DazuSet GPIB-32 GpibSim benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_dazu_set PRIVATE ${PROJECT_SOURCE_DIR})
endif()
