// The password hashes of AES-256 encryption: revision 5's SHA-256 over
// password, salt and user entry, and revision 6's, which hardens that hash by
// rounds of AES-128 and SHA-2.
#pragma once

#include <cstdint>

constexpr uint32_t kPasswordHashSize = 32;
constexpr uint32_t kPasswordSaltSize = 8;
// U's hash, validation salt and key salt.
constexpr uint32_t kPasswordUserEntrySize = 48;
// Longer passwords count by their first 127 bytes.
constexpr uint32_t kMaxAes256PasswordLength = 127;

// The hash of a password (of which the first 127 bytes count) with an
// 8-byte salt and, for the owner, U's first 48 bytes (null for the user).
void HashPasswordR5(const uint8_t* password, uint32_t password_length, const uint8_t* salt,
                    const uint8_t* user_entry, uint8_t (&hash)[kPasswordHashSize]);
void HashPasswordR6(const uint8_t* password, uint32_t password_length, const uint8_t* salt,
                    const uint8_t* user_entry, uint8_t (&hash)[kPasswordHashSize]);
