# The PL/EL build's comparison: the quantum-yield table rebuilt against the framework's
# one-range grid, the two-range analysis against the one-range one, and the quantum-yield
# set saved and loaded against the framework's comparison file.
add_executable(bench_glowmod ${CMAKE_CURRENT_LIST_DIR}/glowmod_bench.cpp)
target_link_libraries(bench_glowmod PRIVATE OrvexFrameworkCompare Datapool benchmark::benchmark)
add_dependencies(bench_glowmod BenchFrameworkLinks)
