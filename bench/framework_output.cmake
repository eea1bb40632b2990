# The framework's spectrum exports (and its view output, once built): a table of 32767
# points and 64 columns saved in each layout.
add_executable(bench_framework_output ${CMAKE_CURRENT_LIST_DIR}/framework_output_bench.cpp)
target_link_libraries(bench_framework_output PRIVATE OrvexFrameworkTables benchmark::benchmark)
