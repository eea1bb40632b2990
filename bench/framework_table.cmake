# The data table of a full spectrum: open, page scroll, copy all, paste all, close; open
# and close also through the framework core over the data pool.
if(TARGET OrvexFrameworkTable AND TARGET OrvexFrameworkCore)
  add_executable(bench_framework_table ${CMAKE_CURRENT_LIST_DIR}/framework_table_bench.cpp)
  target_link_libraries(bench_framework_table PRIVATE OrvexFrameworkTable OrvexFrameworkCore benchmark::benchmark)
  if(TARGET BenchFrameworkLinks)
    add_dependencies(bench_framework_table BenchFrameworkLinks)
  endif()
  target_include_directories(bench_framework_table PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
