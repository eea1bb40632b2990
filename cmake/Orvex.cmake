# orvex_deliverable(<Name> SOURCES ...): a shared library bound at run time by file name.
# It is built as lib<Name>.so in the common bin folder (see platform/binding.h for the
# rule that maps a name such as "Name.dll" to that file).
function(orvex_deliverable name)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${D_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  # No undefined symbols: every dependency is named.
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# orvex_test(<name> SOURCES ... LIBS ...): one GoogleTest executable, registered with CTest.
function(orvex_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
endfunction()
