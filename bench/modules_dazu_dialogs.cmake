# The DAZU calibration dialogs: the standard's live value and the reading of a standards folder.
if(TARGET DazuDialogs)
  add_executable(bench_dazu_dialogs ${CMAKE_CURRENT_LIST_DIR}/dazu_dialogs_bench.cpp)
  target_link_libraries(bench_dazu_dialogs PRIVATE DazuDialogs benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_dazu_dialogs PRIVATE ${PROJECT_SOURCE_DIR})
endif()
