# Arrays, buffers, lists and maps.
target_sources(kq_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/basic_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binary_buf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bit_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_string_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compact_string_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dword_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ptr_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ptr_to_ptr_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segmented_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_to_ptr_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_buf.cpp)
