// Segment handlers of pattern dictionaries and halftone regions.
#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_halftone.h"
#include "codec/jbig2/jbig2_region_helpers.h"

namespace {

// Runs `decode` over a fresh context buffer and an MQ decoder (without MMR)
// or on the stream (with it), then moves past the coded data.
template <typename Result, typename Decode>
Result* DecodeCoded(Jbig2Document* document, uint32_t mmr, uint8_t gb_template, Decode decode) {
  // The stream is shared by both paths and is left just past the coded data, whether or not a
  // result came back, so a failed decode moves the position too.
  Jbig2Stream* stream = document->stream;
  if (mmr) {
    // MMR data needs neither a decoder nor contexts, so the callback gets null for both and reads
    // the stream it captured.
    Result* result = decode(nullptr, nullptr);
    stream->RoundUpBitOffset();
    return result;
  }
  // The number of contexts depends on the template. The buffer lives for this one call, so no
  // adaptive state carries over from one segment to the next.
  Jbig2ArithContext* contexts =
      Jbig2NewContexts(document->allocator, Jbig2GenericContextCount(gb_template));
  // When the contexts cannot be allocated the stream has not been read, and the caller sees the
  // same null as for undecodable data.
  if (!contexts) return nullptr;
  Jbig2MqDecoder decoder;
  decoder.Start(stream);
  Result* result = decode(&decoder, contexts);
  document->allocator->Free(contexts);
  // Rounding must come before the two-byte skip, which counts from a byte boundary. The MMR path
  // rounds but skips nothing.
  stream->RoundUpBitOffset();
  stream->Advance(2);
  return result;
}

}  // namespace

int Jbig2ProcessPatternDictionary(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  uint8_t flags = 0, width = 0, height = 0;
  Jbig2PatternDictionaryParams params;
  if (!stream->ReadByte(&flags) || !stream->ReadByte(&width) || !stream->ReadByte(&height) ||
      !stream->ReadU32(&params.gray_max)) {
    allocator->Error("pattern dictionary segment : data header too short.");
    return kJbig2TooShort;
  }
  // The cap also keeps gray_max + 1 from wrapping: that sum is 32-bit, so 0xFFFFFFFF would
  // otherwise give a width of 0 below.
  if (params.gray_max > 65535) {
    allocator->Error("pattern dictionary segment : too max gray max.");
    return kJbig2TooLarge;
  }
  params.allocator = allocator;
  // Bit 0 selects MMR and bits 1 and 2 hold the template, so flags of 0x05 mean MMR with template
  // 2.
  params.mmr = flags & 1;
  params.gb_template = uint8_t((flags >> 1) & 3);
  params.pattern_width = width;
  params.pattern_height = height;
  // The collective bitmap and the patterns cut from it.
  uint64_t bytes = 0;
  // The collective bitmap holds the patterns side by side: gray_max 16 with 4 × 4 patterns gives
  // 17 * 4 = 68 by 4 pixels. The budget is charged before decoding, twice over because the cut
  // patterns take space as well.
  int result = Jbig2Bitmap::DataSize(uint64_t{params.gray_max + 1} * width, height, &bytes);
  if (result == kJbig2Ok && !document->Reserve(2 * bytes)) result = kJbig2TooLarge;
  if (result != kJbig2Ok) return result;
  Jbig2Stream* coded = stream;
  Jbig2PatternDictionary* dictionary = DecodeCoded<Jbig2PatternDictionary>(
      document, params.mmr, params.gb_template,
      [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts) {
        return Jbig2DecodePatternDictionary(params, decoder, contexts, coded);
      });
  // Only a failed decode returns the reservation. On success it stays charged while the segment
  // keeps the dictionary.
  if (!dictionary) {
    document->Unreserve(2 * bytes);
    return kJbig2SyntaxError;
  }
  // The kind must be set together with the pointer, since the halftone handler checks it before
  // casting the untyped result.
  segment->result_kind = Jbig2ResultKind::kPatternDictionary;
  segment->result = dictionary;
  return kJbig2Ok;
}

int Jbig2ProcessHalftoneRegion(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  Jbig2RegionInfo info;
  uint8_t flags = 0;
  uint32_t grid_x = 0, grid_y = 0;
  Jbig2HalftoneParams params;
  if (!info.Read(stream) || !stream->ReadByte(&flags) || !stream->ReadU32(&params.grid_width) ||
      !stream->ReadU32(&params.grid_height) || !stream->ReadU32(&grid_x) ||
      !stream->ReadU32(&grid_y) || !stream->ReadU16(&params.vector_x) ||
      !stream->ReadU16(&params.vector_y)) {
    allocator->Error("halftone region segment : data header too short.");
    return kJbig2TooShort;
  }
  // Exactly one reference is required, and this must be known before referred[0] is read.
  if (segment->referred_count != 1) {
    allocator->Error("halftone region segment : refered to segment count not equals 1");
    return kJbig2SyntaxError;
  }
  const Jbig2Segment* referred = document->FindSegment(segment->referred[0]);
  if (!referred || referred->result_kind != Jbig2ResultKind::kPatternDictionary) {
    allocator->Error("halftone region segment : refered to segment is not pattern dict");
    return kJbig2SyntaxError;
  }
  // The cast relies on the kind check just above. The dictionary stays with its segment; this
  // function only borrows it.
  const auto* dictionary = static_cast<const Jbig2PatternDictionary*>(referred->result);
  if (dictionary->count == 0) {
    allocator->Error("halftone region segment : has no patterns input");
    return kJbig2SyntaxError;
  }
  const uint32_t op = (flags >> 4) & 7;
  // The field is three bits wide, so values up to 7 can arrive. Those past kReplace are refused
  // before the cast to the enum.
  if (op > uint32_t(Jbig2ComposeOp::kReplace)) {
    allocator->Error("halftone region segment : invalid HCOMBOP value.");
    return kJbig2SyntaxError;
  }
  params.allocator = allocator;
  params.document = document;
  params.width = info.width;
  params.height = info.height;
  params.mmr = flags & 1;
  params.gb_template = uint8_t((flags >> 1) & 3);
  params.enable_skip = (flags >> 3) & 1;
  params.combination_operator = Jbig2ComposeOp(op);
  params.default_pixel = (flags >> 7) & 1;
  // The grid origin is read as raw 32 bits and reinterpreted as signed, so 0xFFFFFFF0 becomes -16
  // and the grid may start outside the region.
  params.grid_x = int32_t(grid_x);
  params.grid_y = int32_t(grid_y);
  params.num_patterns = dictionary->count;
  params.patterns = dictionary->patterns;
  Jbig2Bitmap page_rows;
  // With a target the region is decoded straight into existing page rows and needs no reservation.
  // Otherwise the space for a new bitmap is charged first. page_rows is declared at this level so
  // that it outlasts the decode that may write through it.
  int result = Jbig2PageRowsFor(document, segment, info, false, &page_rows, &params.target);
  uint64_t bytes = 0;
  if (result == kJbig2Ok && !params.target) result = Jbig2ReserveRegion(document, info, &bytes);
  if (result != kJbig2Ok) return result;
  Jbig2Bitmap* bitmap = DecodeCoded<Jbig2Bitmap>(
      document, params.mmr, params.gb_template,
      [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts) {
        return Jbig2DecodeHalftoneRegion(params, decoder, contexts, stream);
      });
  // With a target, only success or failure is left to report: no bytes were reserved, and there is
  // no separate bitmap to hand on.
  if (params.target) return bitmap ? kJbig2Ok : kJbig2SyntaxError;
  if (!bitmap) {
    document->Unreserve(bytes);
    return kJbig2SyntaxError;
  }
  return Jbig2FinishRegion(document, segment, info, bitmap, bytes);
}
