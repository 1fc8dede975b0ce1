list(APPEND base_test_sources
  byte_string_test.cpp
  code_page_converter_test.cpp
  string_format_test.cpp
  string_number_test.cpp
  wide_string_test.cpp)
