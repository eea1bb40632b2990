# The colour application: the Lumivolt settings in the module ini, the frame hooks of a
# single run and of a two-unit live run.
if(TARGET ColourApp)
  add_executable(bench_colour_app ${CMAKE_CURRENT_LIST_DIR}/colour_app_bench.cpp)
  target_link_libraries(bench_colour_app PRIVATE ColourApp benchmark::benchmark)
  add_custom_target(BenchColourAppLinks
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bench/bin
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Plotstack> ${CMAKE_BINARY_DIR}/bench/bin/libPlotstack.so
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Plotpair> ${CMAKE_BINARY_DIR}/bench/bin/libPlotpair.so
    DEPENDS Plotstack Plotpair VERBATIM)
  add_dependencies(bench_colour_app BenchColourAppLinks)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_colour_app BenchFrameworkLinks)
  endif()
endif()
