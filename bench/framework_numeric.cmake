# The framework's numerics per frame of 2048 points: range analysis, judgement, display
# processing and the 1-nm re-binnings.
if(TARGET OrvexFrameworkNumeric)
  add_executable(bench_framework_numeric ${CMAKE_CURRENT_LIST_DIR}/framework_numeric_bench.cpp)
  target_link_libraries(bench_framework_numeric PRIVATE OrvexFrameworkNumeric benchmark::benchmark
                        benchmark::benchmark_main)
endif()
