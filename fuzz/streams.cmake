# The line readers, the rule-file stream and the update-agent log stream.
sx_add_fuzzer(streams_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/streams_fuzz.cpp LIBS sx_streams)
