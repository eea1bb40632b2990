# The data table of a full spectrum: open, page scroll, copy all, paste all, close.
if(TARGET OrvexFrameworkTable)
  add_executable(bench_framework_table ${CMAKE_CURRENT_LIST_DIR}/framework_table_bench.cpp)
  target_link_libraries(bench_framework_table PRIVATE OrvexFrameworkTable benchmark::benchmark)
  target_include_directories(bench_framework_table PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
