# Strobix's windows: one scroll step of the Delay/Shutter window (the delay sent to the
# simulated DG535, repaint included) and RefreshAll of the Setup dialog with 50 procedures.
if(TARGET StrobixWindows)
  add_executable(bench_strobix_windows ${CMAKE_CURRENT_LIST_DIR}/strobix_windows_bench.cpp)
  target_link_libraries(bench_strobix_windows PRIVATE StrobixWindows GPIB-32 GpibSim benchmark::benchmark)
  target_link_options(bench_strobix_windows PRIVATE -Wl,--no-as-needed)
  target_include_directories(bench_strobix_windows PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT TARGET BenchDatapoolLink)
    orvex_bench_links(BenchDatapoolLink Datapool)
  endif()
  add_dependencies(bench_strobix_windows BenchDatapoolLink BenchPlatformLink Delaydev)
endif()
