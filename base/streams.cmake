# File streams: the FileRead and FileWrite interfaces and their implementations.
target_sources(kq_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pdf_memory_file_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_stdio_file_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_stdio_file_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stdio_file_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stdio_file_size.cpp)
