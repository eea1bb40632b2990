# CalcColorData with every request, on the 5-nm grid and with the 1-nm flag.
if(TARGET Colorimetry)
  add_executable(bench_colour ${CMAKE_CURRENT_LIST_DIR}/colour_bench.cpp)
  target_link_libraries(bench_colour PRIVATE Colorimetry benchmark::benchmark benchmark::benchmark_main)
endif()
