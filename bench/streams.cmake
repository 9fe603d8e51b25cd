# Rule-file deciphering against raw AES; the automatic line reader against memchr.
sx_add_bench(streams_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/streams_bench.cpp LIBS sx_streams)
