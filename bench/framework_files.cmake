# The module data file: a window of 1000 frames of 2048 points in three kinds saved and
# loaded again through the data pool beside the benchmark.
add_executable(bench_framework_files ${CMAKE_CURRENT_LIST_DIR}/framework_files_bench.cpp)
target_link_libraries(bench_framework_files PRIVATE OrvexFrameworkFiles benchmark::benchmark)
if(NOT TARGET BenchDatapoolLink)
  add_custom_target(BenchDatapoolLink
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bench/bin
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Datapool> ${CMAKE_BINARY_DIR}/bench/bin/libDatapool.so
    DEPENDS Datapool VERBATIM)
endif()
add_dependencies(bench_framework_files BenchDatapoolLink)
