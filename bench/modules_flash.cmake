# Strobix: one delay index of a run (4 delays through Delaydev on the simulated DG535, the
# frame time, the shutters, a 1024-point result) and the delay list of 65535 entries.
if(TARGET StrobixCore)
  add_executable(bench_strobix ${CMAKE_CURRENT_LIST_DIR}/strobix_bench.cpp)
  target_link_libraries(bench_strobix PRIVATE StrobixCore GPIB-32 GpibSim benchmark::benchmark benchmark::benchmark_main)
  target_link_options(bench_strobix PRIVATE -Wl,--no-as-needed)
  target_include_directories(bench_strobix PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT TARGET BenchDatapoolLink)
    add_custom_target(BenchDatapoolLink
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bench/bin
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Datapool> ${CMAKE_BINARY_DIR}/bench/bin/libDatapool.so
      DEPENDS Datapool VERBATIM)
  endif()
  add_dependencies(bench_strobix BenchDatapoolLink BenchPlatformLink)
endif()
