# The report reader over a report file and the event files beside it.
sx_add_fuzzer(report_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_fuzz.cpp LIBS sx_report sx_test_inputs)

# The report's line source against the line reader (see report_text_fuzz.cpp).
sx_add_fuzzer(report_text_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_text_fuzz.cpp LIBS sx_report)
# Whether a file is a report at all, and reports cut short (see report_open_fuzz.cpp).
sx_add_fuzzer(report_open_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_open_fuzz.cpp LIBS sx_report sx_test_inputs)
