// Opening one recipient envelope of a public-key encrypted file (PKCS#7
// enveloped data) through crypt32.dll and the user's certificate store
// "MY". The library is loaded for each envelope and each function looked
// up by name just before its use, as a program bound to it at run time does.
#pragma once

#include <cstdint>

// Tries each recipient of the envelope in turn: the store's certificate of
// that issuer and serial number, its private key, and the decryption. The
// first that succeeds fills `content` (of `content_size` bytes) and sets
// `content_size` to the bytes it holds. False when no recipient opens, the
// content does not fit, or crypt32.dll is missing.
bool DecryptEnvelope(const uint8_t* message, uint32_t size, uint8_t* content,
                     uint32_t& content_size);
