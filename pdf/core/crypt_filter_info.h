// The cipher and file key length that an encryption dictionary asks for,
// read the same way by every security handler.
#pragma once

#include <cstdint>

class PdfDictionary;

// Sets `cipher` (a PdfCipher) and `key_length` in bytes. False when the
// dictionary names no usable crypt filter or a key length its cipher cannot
// take: 5 to 16 bytes for RC4 and AESV2, exactly 32 for AESV3.
bool GetCryptFilterInfo(const PdfDictionary* encrypt_dict, int32_t& cipher, int32_t& key_length);
