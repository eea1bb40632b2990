# The colour application: the Lumivolt settings in the module ini, the frame hooks of a
# single run and of a two-unit live run.
if(TARGET ColourApp)
  add_executable(bench_colour_app ${CMAKE_CURRENT_LIST_DIR}/colour_app_bench.cpp)
  target_link_libraries(bench_colour_app PRIVATE ColourApp benchmark::benchmark)
  orvex_bench_links(BenchColourAppLinks Plotstack Plotpair)
  add_dependencies(bench_colour_app BenchColourAppLinks)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_colour_app BenchFrameworkLinks)
  endif()
endif()
