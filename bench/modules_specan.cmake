# Bandview: a 16-channel automatic run's frame handler over the simulated AQ3545 and the
# dummy switch, and the five coupler results of a 32-channel group.
if(TARGET BandviewCore)
  add_executable(bench_bandview ${CMAKE_CURRENT_LIST_DIR}/specan_bench.cpp)
  target_link_libraries(bench_bandview PRIVATE BandviewCore GPIB-32 GpibSim benchmark::benchmark)
  target_link_options(bench_bandview PRIVATE -Wl,--no-as-needed)
  orvex_bench_links(BenchBandviewLinks Plotstack)
  add_dependencies(bench_bandview BenchBandviewLinks)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_bandview BenchFrameworkLinks)
  endif()
endif()
