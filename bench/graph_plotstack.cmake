# Paint of a large waterfall (Plotstack).
if(TARGET PlotstackCore)
  add_executable(bench_graph_plotstack ${CMAKE_CURRENT_LIST_DIR}/graph_plotstack_bench.cpp)
  target_link_libraries(bench_graph_plotstack PRIVATE PlotstackCore Qt6::Gui benchmark::benchmark)
endif()
