list(APPEND base_test_sources
  file_read_test.cpp
  file_write_test.cpp)
