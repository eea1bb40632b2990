# Paint of the DAZU result graphics at full-HD size.
if(TARGET DazuGraphics)
  add_executable(bench_dazu_graphics ${CMAKE_CURRENT_LIST_DIR}/dazu_graphics_bench.cpp)
  target_link_libraries(bench_dazu_graphics PRIVATE DazuGraphics Qt6::Gui benchmark::benchmark)
endif()
