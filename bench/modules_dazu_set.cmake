# The DAZU data set's quantities and instrument operations.
if(TARGET DazuSet AND TARGET GpibSim)
  add_executable(bench_dazu_set ${CMAKE_CURRENT_LIST_DIR}/dazu_set_bench.cpp)
  target_link_libraries(bench_dazu_set PRIVATE DazuSet GPIB-32 GpibSim benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_dazu_set PRIVATE ${PROJECT_SOURCE_DIR})
endif()
# A DAZU run's step and start on the simulated source.
if(TARGET DazuSet AND TARGET GpibSim)
  add_executable(bench_dazu_run ${CMAKE_CURRENT_LIST_DIR}/dazu_run_bench.cpp)
  target_link_libraries(bench_dazu_run PRIVATE DazuSet GPIB-32 GpibSim benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_dazu_run PRIVATE ${PROJECT_SOURCE_DIR})
endif()
# A DAZU monitor cycle and per-frame update on the simulated instruments, and the
# self-absorption correction's table reader and correction.
if(TARGET DazuSet AND TARGET GpibSim)
  add_executable(bench_dazu_monitor ${CMAKE_CURRENT_LIST_DIR}/dazu_monitor_bench.cpp)
  target_link_libraries(bench_dazu_monitor PRIVATE DazuSet OrvexFrameworkTables GPIB-32 GpibSim benchmark::benchmark)
  target_include_directories(bench_dazu_monitor PRIVATE ${PROJECT_SOURCE_DIR})
endif()
