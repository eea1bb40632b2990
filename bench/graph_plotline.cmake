# Paint and cursor-move times of Plotline, against QCustomPlot (Qt 6 build, benchmark only)
# painting the same data into the same image.
if(TARGET PlotlineCore)
  find_library(ORVEX_QCUSTOMPLOT_QT6 NAMES QCustomPlotQt6 qcustomplot-qt6)
  find_path(ORVEX_QCUSTOMPLOT_INCLUDE qcustomplot.h)
  add_executable(bench_graph_plotline ${CMAKE_CURRENT_LIST_DIR}/graph_plotline_bench.cpp
                                      ${PROJECT_SOURCE_DIR}/graph/plotline/plotline.cpp)
  target_link_libraries(bench_graph_plotline PRIVATE PlotlineCore Qt6::Widgets Qt6::Gui benchmark::benchmark)
  if(ORVEX_QCUSTOMPLOT_QT6 AND ORVEX_QCUSTOMPLOT_INCLUDE)
    target_include_directories(bench_graph_plotline SYSTEM PRIVATE ${ORVEX_QCUSTOMPLOT_INCLUDE})
    target_compile_definitions(bench_graph_plotline PRIVATE ORVEX_HAVE_QCUSTOMPLOT QCUSTOMPLOT_USE_LIBRARY)
    target_link_libraries(bench_graph_plotline PRIVATE ${ORVEX_QCUSTOMPLOT_QT6} Qt6::PrintSupport)
  endif()
endif()
