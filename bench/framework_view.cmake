# The measurement window: a frame-ready message to the painted views, the idle refresh of
# a data view over many frames, and one mouse move of a cursor drag.
add_executable(bench_framework_view ${CMAKE_CURRENT_LIST_DIR}/framework_view_bench.cpp)
target_link_libraries(bench_framework_view PRIVATE OrvexFrameworkWindow benchmark::benchmark Qt6::Widgets)
# The module binds the data pool and the 2-D graph module beside itself.
add_dependencies(bench_framework_view BenchFrameworkLinks)
