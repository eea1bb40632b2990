# The basic modules: the absorbance frame results and the hooks of a two-unit monitor run.
if(TARGET BasicModules)
  add_executable(bench_basic_modules ${CMAKE_CURRENT_LIST_DIR}/basic_modules_bench.cpp)
  target_link_libraries(bench_basic_modules PRIVATE BasicModules benchmark::benchmark)
  add_custom_target(BenchBasicLinks
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bench/bin
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Plotstack> ${CMAKE_BINARY_DIR}/bench/bin/libPlotstack.so
    DEPENDS Plotstack VERBATIM)
  add_dependencies(bench_basic_modules BenchBasicLinks)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_basic_modules BenchFrameworkLinks)
  endif()
endif()
