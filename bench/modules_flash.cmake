# Strobix: one delay index of a run (4 delays through Delaydev on the simulated DG535, the
# frame time, the shutters, a 1024-point result) and the delay list of 65535 entries.
if(TARGET StrobixCore)
  add_executable(bench_strobix ${CMAKE_CURRENT_LIST_DIR}/strobix_bench.cpp)
  target_link_libraries(bench_strobix PRIVATE StrobixCore GPIB-32 GpibSim benchmark::benchmark benchmark::benchmark_main)
  target_link_options(bench_strobix PRIVATE -Wl,--no-as-needed)
  target_include_directories(bench_strobix PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT TARGET BenchDatapoolLink)
    orvex_bench_links(BenchDatapoolLink Datapool)
  endif()
  add_dependencies(bench_strobix BenchDatapoolLink BenchPlatformLink)
endif()
