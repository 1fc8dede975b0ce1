# Byte and wide strings, their number and format helpers, and code pages.
target_sources(kq_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/byte_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_string_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_page_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_string.cpp)
