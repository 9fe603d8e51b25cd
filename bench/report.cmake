# A large synthetic report through OpenReport, beside plain line splits of the same file.
sx_add_bench(report_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp LIBS sx_report sx_test_inputs)
# solvix-cli scan --report as a whole process beside wc -l of the same file
# (child processes, wall time and peak resident memory).
sx_add_bench(scan_process_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_process_bench.cpp LIBS sx_test_inputs)
target_compile_definitions(scan_process_bench PRIVATE SX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(scan_process_bench solvix-cli sx_data)
# solvix-cli scan --report over many reports, --jobs 1 beside --jobs 2 (child
# processes: reports per second, peak resident memory of few and many reports).
sx_add_bench(triage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/triage_bench.cpp)
target_include_directories(triage_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(triage_bench PRIVATE SX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" SX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(triage_bench solvix-cli sx_data)
# A report of file names crafted to share one hash under an unkeyed mix, beside
# a plain report of as many names (OpenReport of each).
sx_add_bench(report_flood_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_flood_bench.cpp LIBS sx_report sx_test_inputs)
