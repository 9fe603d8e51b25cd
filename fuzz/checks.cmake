# The readers of the file checks: PE link time stamps.
sx_add_fuzzer(pe_timestamp_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pe_timestamp_fuzz.cpp LIBS sx_platform)
# The event records the live event logs hand out, and an event line's filter.
sx_add_fuzzer(event_records_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_records_fuzz.cpp LIBS sx_checks_eventlogs)
# The stamps, pieces and line searches of the product logs.
sx_add_fuzzer(product_log_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_log_fuzz.cpp LIBS sx_checks_productlogs)
# The binary registry data of the system checks: certificate blobs, Winsock
# catalog items and the TDI load order.
sx_add_fuzzer(registry_blobs_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_blobs_fuzz.cpp
  LIBS sx_checks_certificates sx_checks_winsock)
# URLs, answer headers and SNTP replies of the network and clock checks.
sx_add_fuzzer(web_time_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_time_fuzz.cpp
              LIBS sx_checks_network sx_checks_clock)
# The platform and WMI keywords' rule lines and the OS classification.
sx_add_fuzzer(os_wmi_checks_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/os_wmi_checks_fuzz.cpp
  LIBS sx_checks_os sx_checks_wmi sx_test_inputs)
# Rule lines judged from their text alone, as `rules lint` judges them.
sx_add_fuzzer(rule_line_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/rule_line_fuzz.cpp LIBS sx_checks)
