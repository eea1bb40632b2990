# The device module's per-frame processing chain, and the live frame rate of simulated
# units into the data pool against the simulator alone.
if(TARGET detcore_core)
  add_executable(bench_device_chain ${CMAKE_CURRENT_LIST_DIR}/device_chain_bench.cpp)
  target_link_libraries(bench_device_chain PRIVATE detcore_core Datapool benchmark::benchmark)
  target_include_directories(bench_device_chain PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
