// The MQ arithmetic decoder (ITU-T T.88 Annex E) and the integer and
// symbol-ID procedures built on it (Annex A).
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"
#include "codec/jbig2/jbig2_stream.h"
#include "jpeg2000/coding/mq_qe_table.h"

// One adaptive probability state; bytes, so that the 65536 contexts of a
// generic region stay in the cache.
struct Jbig2ArithContext {
  uint8_t mps;
  uint8_t index;
};

// A zeroed block of `count` contexts from the allocator, or none.
Jbig2ArithContext* Jbig2NewContexts(Jbig2Allocator* allocator, uint64_t count);

// Reads the stream from its position up to its end; past the end it sees
// 0xFF bytes, so it never runs out. The stream's position follows the byte
// in B.
struct Jbig2MqDecoder {
  uint32_t b = 0;
  uint32_t c = 0;
  uint32_t a = 0;
  uint32_t ct = 0;
  Jbig2Stream* stream = nullptr;
  // Times BYTEIN found no further byte; valid data needs a few at most, so
  // procedures that loop on decoded counts stop once this passes the limit.
  uint32_t starved_reads = 0;
  static constexpr uint32_t kStarvedReadLimit = 256;

  bool Starved() const { return starved_reads > kStarvedReadLimit; }

  // INITDEC at the stream position.
  void Start(Jbig2Stream* source) {
    stream = source;
    b = ByteAt(stream->position);
    c = (b ^ 0xFF) << 16;
    ByteIn();
    c <<= 7;
    ct -= 7;
    a = 0x8000;
  }

  int Decode(Jbig2ArithContext* context) {
    const mq_qe_row& row = mq_qe_table[context->index];
    a -= row.qe;
    int bit;
    if ((c >> 16) < a) {
      if (a & 0x8000) return int(context->mps);
      bit = MpsExchange(context, row);
    } else {
      c -= a << 16;
      bit = LpsExchange(context, row);
    }
    Renormalize();
    return bit;
  }

 private:
  // Shifts A (below 0x8000, never 0) and C left until A's top bit is set,
  // as many bits at a time as the bits left in C's byte allow.
  void Renormalize() {
    do {
      if (ct == 0) ByteIn();
      const uint32_t wanted = uint32_t(__builtin_clz(a)) - 16;
      const uint32_t shift = wanted < ct ? wanted : ct;
      a <<= shift;
      c <<= shift;
      ct -= shift;
    } while (!(a & 0x8000));
  }

  uint32_t ByteAt(uint32_t position) const {
    return position < stream->end ? stream->data[position] : 0xFF;
  }

  void ByteIn() {
    if (b == 0xFF) {
      const uint32_t next = stream->position + 1;
      if (next < stream->end && stream->data[next] < 0x90) {
        stream->position = next;
        b = stream->data[next];
        c += 0xFE00 - (b << 9);
        ct = 7;
      } else {
        ct = 8;  // a marker or the end: 1 bits from here on
        starved_reads++;
      }
    } else {
      if (stream->position < stream->end) stream->position++;
      b = ByteAt(stream->position);
      c += 0xFF00 - (b << 8);
      ct = 8;
    }
  }

  int MpsExchange(Jbig2ArithContext* context, const mq_qe_row& row) {
    if (a < row.qe) {
      const int bit = int(1 - context->mps);
      if (row.switch_mps) context->mps ^= 1;
      context->index = uint8_t(row.next_lps);
      return bit;
    }
    context->index = uint8_t(row.next_mps);
    return int(context->mps);
  }

  int LpsExchange(Jbig2ArithContext* context, const mq_qe_row& row) {
    int bit;
    if (a < row.qe) {
      bit = int(context->mps);
      context->index = uint8_t(row.next_mps);
    } else {
      bit = int(1 - context->mps);
      if (row.switch_mps) context->mps ^= 1;
      context->index = uint8_t(row.next_lps);
    }
    a = row.qe;
    return bit;
  }
};

// Integer decoding (T.88 A.2) over its own 512 contexts.
struct Jbig2ArithIntDecoder {
  Jbig2Allocator* allocator = nullptr;
  Jbig2ArithContext* contexts = nullptr;

  static Jbig2ArithIntDecoder* Create(Jbig2Allocator* allocator);
  static void Destroy(Jbig2ArithIntDecoder* decoder);
  // 0 with the value, 1 for out-of-band (value 0), -3 for a value outside
  // int32.
  int Decode(Jbig2MqDecoder* mq, int32_t* value);
};

// Symbol-ID decoding (T.88 A.3) over 2^code_length contexts.
struct Jbig2ArithIaidDecoder {
  Jbig2Allocator* allocator = nullptr;
  Jbig2ArithContext* contexts = nullptr;
  uint8_t code_length = 0;

  // None when the code length is above 30 or the contexts cannot be had.
  static Jbig2ArithIaidDecoder* Create(Jbig2Allocator* allocator, uint8_t code_length);
  static void Destroy(Jbig2ArithIaidDecoder* decoder);
  int Decode(Jbig2MqDecoder* mq, uint32_t* value);
};
