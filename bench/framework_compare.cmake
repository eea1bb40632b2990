# The comparison: adding a spectrum, rebuilding the window, a cursor drag and a file saved
# and loaded, for 100, 500 and 1000 compared spectra of 2048 points.
add_executable(bench_framework_compare ${CMAKE_CURRENT_LIST_DIR}/framework_compare_bench.cpp)
target_link_libraries(bench_framework_compare PRIVATE OrvexFrameworkCompare Datapool benchmark::benchmark)
# The data pool and the 2-D graph module are bound beside the program.
add_dependencies(bench_framework_compare BenchFrameworkLinks)
