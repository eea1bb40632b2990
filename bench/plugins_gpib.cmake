# The GPIB library over the simulated bus: one "ES" round trip, and one delay set through
# Delaydev's capability handler at the default pauses on a manual clock.
if(TARGET DelaydevCore)
  add_executable(bench_gpib ${CMAKE_CURRENT_LIST_DIR}/gpib_bench.cpp)
  target_link_libraries(bench_gpib PRIVATE DelaydevCore GPIB-32 GpibSim OrvexPlatform benchmark::benchmark
                                           benchmark::benchmark_main)
  target_include_directories(bench_gpib PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
