# The Delaydev delay window: one arrow step of a field on the simulated DG535, repaint included.
if(TARGET DelaydevWindows)
  add_executable(bench_delaydev_windows ${CMAKE_CURRENT_LIST_DIR}/delaydev_windows_bench.cpp)
  target_link_libraries(bench_delaydev_windows PRIVATE DelaydevWindows GPIB-32 GpibSim OrvexPlatform
                                                       benchmark::benchmark)
  target_include_directories(bench_delaydev_windows PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
endif()
