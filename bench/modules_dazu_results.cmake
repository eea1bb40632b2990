# The DAZU result windows: set-up and paint of a sweep's four graphs, the LED page of 100
# spectra and a polar fill with ten overlays, beside the same panels drawn alone.
if(TARGET DazuResults)
  add_executable(bench_dazu_results ${CMAKE_CURRENT_LIST_DIR}/dazu_results_bench.cpp)
  target_link_libraries(bench_dazu_results PRIVATE DazuResults ColourApp Qt6::Widgets benchmark::benchmark)
  target_include_directories(bench_dazu_results PRIVATE ${PROJECT_SOURCE_DIR})
  orvex_bench_links(BenchDazuResultsLinks Plotstack Plotpair)
  add_dependencies(bench_dazu_results BenchDazuResultsLinks)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_dazu_results BenchFrameworkLinks)
  endif()
endif()
