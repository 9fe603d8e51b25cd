# The readers of the file checks: PE link time stamps.
sx_add_fuzzer(pe_timestamp_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pe_timestamp_fuzz.cpp LIBS sx_platform)
# The event records the live event logs hand out, and an event line's filter.
sx_add_fuzzer(event_records_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_records_fuzz.cpp LIBS sx_checks_eventlogs)
# The stamps, pieces and line searches of the product logs.
sx_add_fuzzer(product_log_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_log_fuzz.cpp LIBS sx_checks_productlogs)
# The platform and WMI keywords' rule lines and the OS classification.
sx_add_fuzzer(os_wmi_checks_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/os_wmi_checks_fuzz.cpp
  LIBS sx_checks_os sx_checks_wmi)
