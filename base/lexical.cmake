# PDF lexical helpers: byte classes, the word lexer, number parsing, and the
# escapes of names and strings.
target_sources(kq_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/number_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_escapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/word_lexer.cpp)
