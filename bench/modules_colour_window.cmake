# The colour measurement window: its chromaticity view rebuilt over a 1000-frame window of
# 1024-point spectra, every frame shown (target 100 ms), with the data pool and the graph
# modules beside the benchmark (the links the other benchmarks make, when they are built).
if(TARGET ColourWindow)
  add_executable(bench_colour_window ${CMAKE_CURRENT_LIST_DIR}/colour_window_bench.cpp)
  target_link_libraries(bench_colour_window PRIVATE ColourWindow benchmark::benchmark)
  target_include_directories(bench_colour_window PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TARGET BenchFrameworkLinks AND TARGET BenchColourAppLinks)
    add_dependencies(bench_colour_window BenchFrameworkLinks BenchColourAppLinks)
  else()
    orvex_bench_links(BenchColourWindowLinks Datapool Plotline Plotstack Plotpair)
    add_dependencies(bench_colour_window BenchColourWindowLinks)
  endif()
endif()
