# The test-side builders and encoders that the benchmarks borrow as well as
# the tests, free of GoogleTest so that a tree without tests
# (bench/CMakeLists.txt) builds them too. The sources stay beside the tests
# that own them.
get_filename_component(kq_tests_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Temporary folders, the MQ coder, the PDF file builder and its cipher (whose
# users link kq_pdf_core).
add_library(kq_test_files STATIC
  ${kq_tests_dir}/support/mq_test_coder.cpp
  ${kq_tests_dir}/support/pdf_file_builder.cpp
  ${kq_tests_dir}/support/temp_dir.cpp
  ${kq_tests_dir}/support/test_cipher.cpp)
get_filename_component(kq_repository_dir ${kq_tests_dir}/.. ABSOLUTE)
target_include_directories(kq_test_files PUBLIC ${kq_repository_dir})
find_package(ZLIB REQUIRED)
target_link_libraries(kq_test_files PUBLIC kq_base ZLIB::ZLIB)

# 1-bit images with libtiff's fax coding, and the JBIG2 encoder and page
# generator.
add_library(kq_test_encoders STATIC
  ${kq_tests_dir}/codec/fax_fixtures.cpp
  ${kq_tests_dir}/codec/jbig2/halftone_encoder.cpp
  ${kq_tests_dir}/codec/jbig2/huffman_encoder.cpp
  ${kq_tests_dir}/codec/jbig2/huffman_symbol_encoder.cpp
  ${kq_tests_dir}/codec/jbig2/jbig2_fixtures.cpp
  ${kq_tests_dir}/codec/jbig2/page_generator.cpp
  ${kq_tests_dir}/codec/jbig2/segment_writer.cpp
  ${kq_tests_dir}/codec/jbig2/symbol_encoder.cpp
  ${kq_tests_dir}/codec/jbig2/test_bitmap.cpp
  ${kq_tests_dir}/codec/jbig2/test_encoder.cpp)
find_package(TIFF REQUIRED)
target_link_libraries(kq_test_encoders PUBLIC kq_test_files kq_codec TIFF::TIFF)
