# The spectrum table and the whole-file routines it reads and writes with: a library of its
# own, so that the device module carries the same code without linking the host. Included
# by every folder that needs it; the first inclusion defines the target.
if(NOT TARGET orvex_columndata)
  add_library(orvex_columndata STATIC ${CMAKE_CURRENT_LIST_DIR}/columndata.cpp ${CMAKE_CURRENT_LIST_DIR}/util_files.cpp)
  target_include_directories(orvex_columndata PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(orvex_columndata PUBLIC OrvexPlatform)
endif()
