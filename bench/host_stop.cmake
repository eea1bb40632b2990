# Stops and run ends through the host and the device module's simulated units, with a
# module that ends each channel as the framework does.
if(TARGET Detcore)
  add_library(BenchStopModule SHARED ${CMAKE_CURRENT_LIST_DIR}/host_stop_module.cpp)
  target_include_directories(BenchStopModule PRIVATE $<TARGET_PROPERTY:OrvexPlatform,INTERFACE_INCLUDE_DIRECTORIES>)
  set_target_properties(BenchStopModule PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stop_module)
  add_executable(bench_host_stop ${CMAKE_CURRENT_LIST_DIR}/host_stop_bench.cpp)
  target_link_libraries(bench_host_stop PRIVATE OrvexHostCore OrvexDialogs benchmark::benchmark)
  target_compile_definitions(bench_host_stop PRIVATE DETCORE_LIBRARY="$<TARGET_FILE:Detcore>"
                             STOP_MODULE_LIBRARY="$<TARGET_FILE:BenchStopModule>")
  add_dependencies(bench_host_stop BenchStopModule Detcore)
endif()
