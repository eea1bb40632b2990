# Saving and loading a measured group as ".bip" and ".txp", against plain stdio.
add_executable(bench_host_files ${CMAKE_CURRENT_LIST_DIR}/host_files_bench.cpp)
target_link_libraries(bench_host_files PRIVATE OrvexHostCore benchmark::benchmark)
