# Crypto primitives: RC4, MD5, SHA-1, SHA-256 and AES. Our own code from the
# standards; the base library links no cryptographic library.
target_sources(kq_base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/crypto/aes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crypto/md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crypto/rc4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crypto/sha1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crypto/sha256.cpp)
