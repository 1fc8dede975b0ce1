list(APPEND base_test_sources
  basic_array_test.cpp
  binary_buf_test.cpp
  bit_stream_test.cpp
  compact_string_map_test.cpp
  dword_map_test.cpp
  private_data_test.cpp
  ptr_list_test.cpp
  ptr_to_ptr_map_test.cpp
  segmented_array_test.cpp
  string_to_ptr_map_test.cpp)
