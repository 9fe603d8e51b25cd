# The readers of the file checks: PE link time stamps.
sx_add_fuzzer(pe_timestamp_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pe_timestamp_fuzz.cpp LIBS sx_platform)
