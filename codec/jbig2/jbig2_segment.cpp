/*
 * Reads segment headers, page information and region information from the stream, and manages the
 * lifetime of a segment with its decoded result. A segment is created empty, filled by ReadHeader
 * and later given a result by a handler. The result is an untyped pointer, so result_kind must be
 * set together with it: ClearResult relies on the kind to choose the matching destructor.
 */
#include "codec/jbig2/jbig2_segment.h"

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_halftone.h"
#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_symbol_dictionary.h"

Jbig2Segment* Jbig2Segment::Create(Jbig2Allocator* allocator) {
  Jbig2Segment* segment = Jbig2New<Jbig2Segment>(allocator);
  if (segment) segment->allocator = allocator;
  return segment;
}

void Jbig2Segment::ClearResult() {
  switch (result_kind) {
    case Jbig2ResultKind::kBitmap:
      Jbig2Bitmap::Release(static_cast<Jbig2Bitmap*>(result));
      break;
    case Jbig2ResultKind::kSymbolDictionary:
      Jbig2SymbolDictionary::Destroy(static_cast<Jbig2SymbolDictionary*>(result));
      break;
    case Jbig2ResultKind::kPatternDictionary:
      Jbig2PatternDictionary::Destroy(static_cast<Jbig2PatternDictionary*>(result));
      break;
    case Jbig2ResultKind::kHuffmanTable:
      Jbig2HuffmanTable::Destroy(static_cast<Jbig2HuffmanTable*>(result));
      break;
    default:
      allocator->Free(result);
      break;
  }
  // With pointer and kind reset, a later Destroy does not free the same object again.
  result = nullptr;
  result_kind = Jbig2ResultKind::kNone;
}

void Jbig2Segment::Destroy(Jbig2Segment* segment) {
  if (!segment) return;
  // Both calls need the allocator stored in the segment, so the record itself goes last.
  segment->ClearResult();
  segment->allocator->Free(segment->referred);
  Jbig2Delete(segment->allocator, segment);
}

int Jbig2Segment::ReadHeader(Jbig2Stream* stream) {
  auto too_short = [&]() {
    allocator->Error("header too short.");
    return int(kJbig2TooShort);
  };
  uint8_t count_byte = 0;
  if (!stream->ReadU32(&number) || !stream->ReadByte(&flags) || stream->Remaining() < 1)
    return too_short();
  // Only peeked at, because in the long form this byte is also the top of a 32-bit count.
  count_byte = stream->data[stream->position];
  uint32_t count = 0;
  if (count_byte >= 0xE0) {
    uint32_t long_form = 0;
    if (!stream->ReadU32(&long_form)) return too_short();
    count = long_form & 0x1FFFFFFF;
    if (count > kMaxReferred) {
      allocator->Error("Too many referred segments.");
      return kJbig2TooLarge;
    }
    // One bit per referred-to segment plus one, rounded up to bytes: a count of 9 needs 10 bits,
    // so (9 + 8) / 8 = 2.
    const uint32_t retention_bytes = (count + 8) / 8;
    if (stream->Remaining() < retention_bytes) return too_short();
    stream->position += retention_bytes;
  } else {
    stream->position++;
    // The top three bits hold the short count: 0x40 gives 2.
    count = count_byte >> 5;
  }
  referred_count = int32_t(count);
  if (count > 0) {
    referred = static_cast<uint32_t*>(allocator->Alloc(count * sizeof(uint32_t)));
    if (!referred) return kJbig2SyntaxError;
  }
  for (uint32_t i = 0; i < count; i++) {
    uint8_t one = 0;
    uint32_t value = 0;
    // This segment's own number sets the size of each entry: one byte up to 256, two up to 65536,
    // four beyond.
    const bool read = number <= 256     ? stream->ReadByte(&one) && ((value = one), true)
                      : number <= 65536 ? stream->ReadU16(&value)
                                        : stream->ReadU32(&value);
    if (!read) return too_short();
    // References only point to lower numbers, so a segment can refer neither to itself nor in a
    // circle.
    if (value >= number) {
      allocator->Error("The referred segment number is greater than this segment number.");
      return too_short();
    }
    referred[i] = value;
  }
  if (flags & 0x40) {
    if (!stream->ReadU32(&page_association)) return too_short();
  } else {
    uint8_t page = 0;
    if (!stream->ReadByte(&page)) return too_short();
    page_association = page;
  }
  if (!stream->ReadU32(&data_length)) return too_short();
  data_start = stream->position;
  // Set only after every field has been read.
  header_read = 1;
  return kJbig2Ok;
}

bool Jbig2PageInfo::Read(Jbig2Stream* stream) {
  uint32_t striping = 0;
  if (!stream->ReadU32(&width) || !stream->ReadU32(&height) || !stream->ReadU32(&x_resolution) ||
      !stream->ReadU32(&y_resolution) || !stream->ReadByte(&flags) || !stream->ReadU16(&striping)) {
    return false;
  }
  // The top bit is the flag and the other 15 the size: 0x8010 means striped with a maximum of 16.
  striped = striping >> 15;
  max_stripe_size = uint16_t(striping & 0x7FFF);
  return true;
}

bool Jbig2RegionInfo::Read(Jbig2Stream* stream) {
  // Four 32-bit fields and one byte make 17, so this one test covers the reads below, and a
  // failure leaves the record untouched.
  if (stream->Remaining() < 17) return false;
  stream->ReadU32(&width);
  stream->ReadU32(&height);
  stream->ReadU32(&x);
  stream->ReadU32(&y);
  stream->ReadByte(&flags);
  return true;
}
