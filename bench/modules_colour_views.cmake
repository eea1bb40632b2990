# The colour views and the colour comparison: a 1000-frame chromaticity diagram of 1024-point
# spectra rebuilt (target 100 ms) and 100 comparison entries coloured (target 50 ms), alone and
# in the comparison window, each through the data pool beside the benchmark.
if(TARGET ColourCommon AND TARGET ColourCompare)
  if(NOT TARGET BenchDatapoolLink)
    orvex_bench_links(BenchDatapoolLink Datapool)
  endif()
  add_executable(bench_colour_views ${CMAKE_CURRENT_LIST_DIR}/colour_views_bench.cpp)
  target_link_libraries(bench_colour_views PRIVATE ColourCommon benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_colour_views PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(bench_colour_views BenchDatapoolLink)
  # The re-evaluation of a DAZU data set from 100 stored spectra against 100 colour
  # evaluations with their range analyses (target: within 1.3 times).
  if(TARGET DazuSet)
    target_sources(bench_colour_views PRIVATE ${CMAKE_CURRENT_LIST_DIR}/colour_reevaluate_bench.cpp)
    target_link_libraries(bench_colour_views PRIVATE DazuSet)
  endif()
  add_executable(bench_colour_compare ${CMAKE_CURRENT_LIST_DIR}/colour_compare_bench.cpp)
  target_link_libraries(bench_colour_compare PRIVATE ColourCompare benchmark::benchmark)
  target_include_directories(bench_colour_compare PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The comparison window draws the colour kinds in the XY graph module beside the program.
  orvex_bench_links(BenchPlotpairLink Plotpair)
  add_dependencies(bench_colour_compare BenchDatapoolLink BenchPlotpairLink)
endif()
