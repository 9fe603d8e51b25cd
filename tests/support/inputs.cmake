# What tests, benchmarks and fuzz targets make for the code they read: reports
# written as the collector writes them (the sample report, a large synthetic
# one) and an in-memory registry. Never linked into a program; the release
# build takes it for its benchmarks, where the tests are not built.
add_library(sx_test_inputs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/report_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/big_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_memory.cpp)
target_include_directories(sx_test_inputs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sx_test_inputs PUBLIC sx_report_writer sx_streams sx_platform sx_text)
# Writes the shipped sample report (data/sample/) again.
add_executable(sx_report_sample ${CMAKE_CURRENT_LIST_DIR}/write_sample_main.cpp)
target_link_libraries(sx_report_sample PRIVATE sx_test_inputs)
