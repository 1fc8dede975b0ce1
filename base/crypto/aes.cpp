#include "base/crypto/aes.h"

#include <algorithm>
#include <cassert>

#include "base/crypto/aes_tables.h"
#include "platform/core/byte_order.h"

namespace {

constexpr uint32_t kCbcBlockBytes = 16;
constexpr int kCbcBlockWords = 4;

[[maybe_unused]] bool IsRijndaelSize(uint32_t bytes) {
  return bytes == 16 || bytes == 24 || bytes == 32;
}

// ShiftRows moves row r to the left by this many columns: 1, 2, 3 for blocks
// of 4 and 6 words, 1, 3, 4 for blocks of 8.
constexpr int RowShift(int nb, int row) {
  return row == 0 ? 0 : (nb == 8 && row > 1 ? row + 1 : row);
}

// Row r of a column word is its byte r from the top.
inline uint32_t RowByte(uint32_t column, int row) { return column >> (24 - 8 * row) & 0xFF; }

// All rounds of one direction: the encryption, or the equivalent inverse
// cipher with its own schedule. Each inner round is four table lookups per
// column; the last round substitutes and shifts only. The column loops are
// unrolled so that their indices are constants and the state stays in
// registers (about twice as fast).
template <int Nb, bool kEncrypt>
void TransformBlock(const uint32_t* keys, uint32_t rounds, const uint32_t* input,
                    uint32_t* output) {
  // Encryption takes row r of column c from column c + shift; decryption
  // undoes that by taking it from column c - shift.
  constexpr int kFrom[4] = {0, kEncrypt ? RowShift(Nb, 1) : Nb - RowShift(Nb, 1),
                            kEncrypt ? RowShift(Nb, 2) : Nb - RowShift(Nb, 2),
                            kEncrypt ? RowShift(Nb, 3) : Nb - RowShift(Nb, 3)};
  const auto& mix = kEncrypt ? kAesTables.encrypt : kAesTables.decrypt;
  const uint8_t* substitute = kEncrypt ? kAesTables.sbox : kAesTables.inverse_sbox;

  uint32_t state[Nb];
  uint32_t next[Nb];
#pragma GCC unroll 8
  for (int c = 0; c < Nb; ++c) state[c] = input[c] ^ keys[c];
  for (uint32_t round = 1; round < rounds; ++round) {
    keys += Nb;
#pragma GCC unroll 8
    for (int c = 0; c < Nb; ++c) {
      next[c] = mix[0][RowByte(state[c], 0)] ^ mix[1][RowByte(state[(c + kFrom[1]) % Nb], 1)] ^
                mix[2][RowByte(state[(c + kFrom[2]) % Nb], 2)] ^
                mix[3][RowByte(state[(c + kFrom[3]) % Nb], 3)] ^ keys[c];
    }
    std::copy(next, next + Nb, state);
  }
  keys += Nb;
#pragma GCC unroll 8
  for (int c = 0; c < Nb; ++c) {
    output[c] = (uint32_t{substitute[RowByte(state[c], 0)]} << 24 |
                 uint32_t{substitute[RowByte(state[(c + kFrom[1]) % Nb], 1)]} << 16 |
                 uint32_t{substitute[RowByte(state[(c + kFrom[2]) % Nb], 2)]} << 8 |
                 uint32_t{substitute[RowByte(state[(c + kFrom[3]) % Nb], 3)]}) ^
                keys[c];
  }
}

template <int Nb>
void EncryptBlock(const AesContext& context, const uint32_t* input, uint32_t* output) {
  TransformBlock<Nb, true>(context.encrypt_keys, context.nr, input, output);
}

template <int Nb>
void DecryptBlock(const AesContext& context, const uint32_t* input, uint32_t* output) {
  TransformBlock<Nb, false>(context.decrypt_keys, context.nr, input, output);
}

uint32_t SubstituteWord(uint32_t word) {
  const uint8_t* sbox = kAesTables.sbox;
  return uint32_t{sbox[RowByte(word, 0)]} << 24 | uint32_t{sbox[RowByte(word, 1)]} << 16 |
         uint32_t{sbox[RowByte(word, 2)]} << 8 | uint32_t{sbox[RowByte(word, 3)]};
}

// The decryption tables hold InvMixColumns of S⁻¹(x); feeding them S(x)
// leaves InvMixColumns alone.
uint32_t InverseMixColumn(uint32_t column) {
  const auto& unmix = kAesTables.decrypt;
  const uint8_t* sbox = kAesTables.sbox;
  return unmix[0][sbox[RowByte(column, 0)]] ^ unmix[1][sbox[RowByte(column, 1)]] ^
         unmix[2][sbox[RowByte(column, 2)]] ^ unmix[3][sbox[RowByte(column, 3)]];
}

uint32_t CbcBlockCount(uint32_t length) {
  return length / kCbcBlockBytes + (length % kCbcBlockBytes != 0);
}

}  // namespace

void AesContext::SetKey(uint32_t block_bytes, const uint8_t* key, uint32_t key_bytes) {
  assert(IsRijndaelSize(block_bytes) && IsRijndaelSize(key_bytes));
  nb = block_bytes / 4;
  const uint32_t nk = key_bytes / 4;
  nr = std::max(nb, nk) + 6;

  const uint32_t schedule_words = nb * (nr + 1);
  for (uint32_t i = 0; i < nk; ++i) encrypt_keys[i] = LoadBigEndian32(key + 4 * i);
  for (uint32_t i = nk; i < schedule_words; ++i) {
    uint32_t word = encrypt_keys[i - 1];
    if (i % nk == 0) {
      word = SubstituteWord(RotateLeft32(word, 8)) ^
             uint32_t{kAesTables.round_constants[i / nk]} << 24;
    } else if (nk > 6 && i % nk == 4) {
      word = SubstituteWord(word);
    }
    encrypt_keys[i] = encrypt_keys[i - nk] ^ word;
  }

  for (uint32_t round = 0; round <= nr; ++round) {
    const uint32_t* from = encrypt_keys + (nr - round) * nb;
    uint32_t* to = decrypt_keys + round * nb;
    const bool inner = round > 0 && round < nr;
    for (uint32_t c = 0; c < nb; ++c) to[c] = inner ? InverseMixColumn(from[c]) : from[c];
  }

  switch (nb) {
    case 4:
      encrypt_block = EncryptBlock<4>;
      decrypt_block = DecryptBlock<4>;
      break;
    case 6:
      encrypt_block = EncryptBlock<6>;
      decrypt_block = DecryptBlock<6>;
      break;
    default:
      encrypt_block = EncryptBlock<8>;
      decrypt_block = DecryptBlock<8>;
      break;
  }
}

void AesContext::SetIV(const uint8_t* iv) {
  for (uint32_t c = 0; c < nb; ++c) chain[c] = LoadBigEndian32(iv + 4 * c);
}

void AesContext::EncryptCbc(uint8_t* destination, const uint8_t* source, uint32_t length) {
  assert(nb == kCbcBlockWords);
  for (uint32_t n = CbcBlockCount(length); n > 0; --n) {
    uint32_t block[kCbcBlockWords];
    for (int c = 0; c < kCbcBlockWords; ++c) block[c] = LoadBigEndian32(source + 4 * c) ^ chain[c];
    encrypt_block(*this, block, chain);
    for (int c = 0; c < kCbcBlockWords; ++c) StoreBigEndian32(destination + 4 * c, chain[c]);
    source += kCbcBlockBytes;
    destination += kCbcBlockBytes;
  }
}

void AesContext::DecryptCbc(uint8_t* destination, const uint8_t* source, uint32_t length) {
  assert(nb == kCbcBlockWords);
  for (uint32_t n = CbcBlockCount(length); n > 0; --n) {
    uint32_t cipher[kCbcBlockWords];
    uint32_t plain[kCbcBlockWords];
    for (int c = 0; c < kCbcBlockWords; ++c) cipher[c] = LoadBigEndian32(source + 4 * c);
    decrypt_block(*this, cipher, plain);
    for (int c = 0; c < kCbcBlockWords; ++c) {
      StoreBigEndian32(destination + 4 * c, plain[c] ^ chain[c]);
      chain[c] = cipher[c];
    }
    source += kCbcBlockBytes;
    destination += kCbcBlockBytes;
  }
}
