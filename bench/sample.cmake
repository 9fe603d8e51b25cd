# solvix-cli scan --report of the shipped sample as a whole process, beside cat
# of the report and the data folder's files (child processes, wall time).
sx_add_bench(sample_scan_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_scan_bench.cpp)
target_include_directories(sample_scan_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(sample_scan_bench PRIVATE SX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" SX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(sample_scan_bench solvix-cli sx_data)
