# orvex_install(<target> [DESTINATION <folder>]): the target goes into the installed
# tree, at its top (beside the host) or in the given sub-folder. The installed tree is one
# folder whose files find each other through $ORIGIN alone.
function(orvex_install target)
  cmake_parse_arguments(I "" "DESTINATION" "" ${ARGN})
  if(NOT I_DESTINATION)
    set(I_DESTINATION .)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${I_DESTINATION} LIBRARY DESTINATION ${I_DESTINATION})
  # The build tree has the installed tree's layout, so the run path is the same in both and
  # the file is installed as it was built.
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# orvex_deliverable(<Name> SOURCES ... LIBS ... [DESTINATION <folder>]): a shared library
# bound at run time by file name. It is built as lib<Name>.so in the common bin folder (see
# platform/binding.h for the rule that maps a name such as "Name.dll" to that file) and
# installed at the top of the installed tree or in the given sub-folder.
function(orvex_deliverable name)
  cmake_parse_arguments(D "" "DESTINATION" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${D_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  # No undefined symbols: every dependency is named.
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  orvex_install(${name} DESTINATION ${D_DESTINATION})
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

# orvex_public_headers(<target> <prefix> [HEADERS h...]): puts the target's own headers,
# and only those, on its public include path, spelled "<prefix>/<header>" as from the
# repository's root (for example "platform/files.h"). The headers are the given ones
# (paths relative to the current source folder) or every *.h beside the CMakeLists.txt.
# Each target sees a folder of links to its own headers, so a header of a target it does
# not link is not found and an include against the dependency order fails to compile.
function(orvex_public_headers target prefix)
  cmake_parse_arguments(H "" "" "HEADERS" ${ARGN})
  if(NOT H_HEADERS)
    file(GLOB H_HEADERS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(root ${CMAKE_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS H_HEADERS)
    get_filename_component(folder ${root}/${prefix}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${prefix}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# orvex_measure_module(NAME <Name> SOURCES ... [INI <file>] [LIBS ...] [OUTPUT_DIRECTORY <dir>]
#                      [NO_INSTALL]): a measure module lib<Name>.so on the framework core.
# The module's sources get the framework's entry points (framework/core/entry_points.cpp),
# so every module exports the twelve AplMod_ names and nothing else: the core is a static
# library with hidden visibility, and no static library's names leave the module. The
# module lands in the common bin folder (or OUTPUT_DIRECTORY) with its ini: INI is copied
# to FactoryDefault/<Name>.ini on every build and to <Name>.ini when that is missing, so
# the operator's settings stay. Both are installed at the top of the installed tree, the
# factory copy in its FactoryDefault folder.
function(orvex_measure_module)
  cmake_parse_arguments(M "NO_INSTALL" "NAME;INI;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT M_NAME)
    message(FATAL_ERROR "orvex_measure_module: NAME is required")
  endif()
  if(NOT ORVEX_FRAMEWORK_ENTRY_POINTS)
    message(FATAL_ERROR "orvex_measure_module(${M_NAME}): the framework core is not in the build")
  endif()
  add_library(${M_NAME} SHARED ${M_SOURCES} ${ORVEX_FRAMEWORK_ENTRY_POINTS})
  target_link_libraries(${M_NAME} PRIVATE OrvexFrameworkCore ${M_LIBS})
  target_link_options(${M_NAME} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  set(out ${ORVEX_BIN_DIR})
  if(M_OUTPUT_DIRECTORY)
    set(out ${M_OUTPUT_DIRECTORY})
  endif()
  set_target_properties(${M_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${out})
  if(M_INI)
    get_filename_component(ini ${M_INI} ABSOLUTE)
    add_custom_command(TARGET ${M_NAME} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/FactoryDefault
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ini} ${out}/FactoryDefault/${M_NAME}.ini
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${ini} -DTARGET=${out}/${M_NAME}.ini
              -P ${PROJECT_SOURCE_DIR}/cmake/copy_if_missing.cmake
      VERBATIM)
  endif()
  if(NOT M_NO_INSTALL)
    orvex_install(${M_NAME})
    if(M_INI)
      install(FILES ${M_INI} DESTINATION FactoryDefault RENAME ${M_NAME}.ini)
      install(FILES ${M_INI} DESTINATION . RENAME ${M_NAME}.ini)
    endif()
  endif()
endfunction()
