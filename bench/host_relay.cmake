# The host's measurement relay: the device call-back of one frame to the module event,
# with 1 and 8 channels, and the latency of a stop.
add_library(BenchRelayModule SHARED ${CMAKE_CURRENT_LIST_DIR}/host_relay_module.cpp)
target_include_directories(BenchRelayModule PRIVATE $<TARGET_PROPERTY:OrvexPlatform,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(BenchRelayModule PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/relay_module)
add_executable(bench_host_relay ${CMAKE_CURRENT_LIST_DIR}/host_relay_bench.cpp)
target_link_libraries(bench_host_relay PRIVATE OrvexHostCore benchmark::benchmark)
target_compile_definitions(bench_host_relay PRIVATE RELAY_MODULE_DIR="${CMAKE_CURRENT_BINARY_DIR}/relay_module")
add_dependencies(bench_host_relay BenchRelayModule)
