# The framework core: a device event through DoEventAction to a hook that reads and
# writes its status, photon counting of one frame, and the start of eight windows.
add_executable(bench_framework_core ${CMAKE_CURRENT_LIST_DIR}/framework_core_bench.cpp)
target_link_libraries(bench_framework_core PRIVATE OrvexFrameworkCore benchmark::benchmark)
# The module binds the data pool and the 2-D graph module beside itself.
orvex_bench_links(BenchFrameworkLinks Datapool Plotline)
add_dependencies(bench_framework_core BenchFrameworkLinks)
