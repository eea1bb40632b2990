# The module data file: a window of 1000 frames of 2048 points in three kinds saved and
# loaded again through the data pool beside the benchmark.
add_executable(bench_framework_files ${CMAKE_CURRENT_LIST_DIR}/framework_files_bench.cpp)
target_link_libraries(bench_framework_files PRIVATE OrvexFrameworkFiles benchmark::benchmark)
if(NOT TARGET BenchDatapoolLink)
  orvex_bench_links(BenchDatapoolLink Datapool)
endif()
add_dependencies(bench_framework_files BenchDatapoolLink)
