# Bandview: a 16-channel automatic run's frame handler over the simulated AQ3545 and the
# dummy switch, and the five coupler results of a 32-channel group.
if(TARGET BandviewCore)
  add_executable(bench_bandview ${CMAKE_CURRENT_LIST_DIR}/specan_bench.cpp)
  target_link_libraries(bench_bandview PRIVATE BandviewCore GPIB-32 GpibSim benchmark::benchmark)
  target_link_options(bench_bandview PRIVATE -Wl,--no-as-needed)
  add_custom_target(BenchBandviewLinks
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bench/bin
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Plotstack> ${CMAKE_BINARY_DIR}/bench/bin/libPlotstack.so
    DEPENDS Plotstack VERBATIM)
  add_dependencies(bench_bandview BenchBandviewLinks)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_bandview BenchFrameworkLinks)
  endif()
endif()
