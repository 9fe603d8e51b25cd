# A large synthetic report through OpenReport, beside plain line splits of the same file.
sx_add_bench(report_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp LIBS sx_report sx_report_testing)
