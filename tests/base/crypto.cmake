list(APPEND base_test_sources
  aes_test.cpp
  crypto_oracle_test.cpp
  md5_test.cpp
  rc4_test.cpp
  sha1_test.cpp
  sha256_test.cpp)
