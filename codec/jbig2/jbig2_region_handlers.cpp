// Segment handlers of generic regions and generic refinement regions.
#include <algorithm>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_region_helpers.h"

namespace {

// Regions of these types are kept on their segment for a later refinement; all others go to the
// page. The test steers where a region is decoded, how it is finished and which referred-to
// results a refinement accepts.
bool IsIntermediateRegion(uint8_t type) {
  return type == 4 || type == 20 || type == 36 || type == 40;
}

// Points `view` (not owning) at the page's pixels under the region when
// the region starts on a byte of the page's rows, so that a refinement
// reads them in place rather than from a copy. Its sides are cut to the
// page: pixels outside read 0, as those of a copy do.
bool PageAreaView(const Jbig2Bitmap& page, const Jbig2RegionInfo& info, Jbig2Bitmap* view) {
  // A row pointer can only address whole bytes, hence the multiple of 8. The bounds tests also
  // keep the subtractions below from wrapping.
  if (!page.data || info.x % 8 != 0 || info.x >= uint32_t(page.width) ||
      info.y >= uint32_t(page.height))
    return false;
  view->allocator = page.allocator;
  // On a page 100 wide, a region at x 64 with width 80 gets a view 36 wide. A view narrower than
  // the region also makes the refinement take its general routine, as the fast one needs equal
  // widths.
  view->width = int32_t(std::min<uint64_t>(info.width, uint64_t(page.width) - info.x));
  view->height = int32_t(std::min<uint64_t>(info.height, uint64_t(page.height) - info.y));
  // The page's stride, not one derived from the cut width, leads from one row of the view to the
  // next.
  view->stride = page.stride;
  view->data = page.Row(int32_t(info.y)) + info.x / 8;
  view->owns_data = 0;
  return true;
}

}  // namespace

bool Jbig2ReadAtPixels(Jbig2Stream* stream, int count, int* at) {
  for (int i = 0; i < count; i++) {
    uint8_t value = 0;
    if (!stream->ReadByte(&value)) return false;
    // The offsets are signed: byte 0xFF becomes -1.
    at[i] = int8_t(value);
  }
  return true;
}

int Jbig2ReserveRegion(Jbig2Document* document, const Jbig2RegionInfo& info, uint64_t* bytes) {
  int result = Jbig2Bitmap::DataSize(info.width, info.height, bytes);
  // The budget is charged only once the sides have passed, so a failure leaves nothing for the
  // caller to undo.
  if (result == kJbig2Ok && !document->Reserve(*bytes)) result = kJbig2TooLarge;
  return result;
}

namespace {

// Runs an arithmetic-coded procedure over a fresh context buffer and an MQ
// decoder at the stream position, then moves past the coded data.
template <typename Decode>
Jbig2Bitmap* DecodeArithmetic(Jbig2Document* document, uint32_t context_count, Decode decode) {
  Jbig2ArithContext* contexts = Jbig2NewContexts(document->allocator, context_count);
  if (!contexts) return nullptr;
  Jbig2MqDecoder decoder;
  decoder.Start(document->stream);
  Jbig2Bitmap* bitmap = decode(&decoder, contexts);
  document->allocator->Free(contexts);
  // The decoder leaves the position on the byte it holds, not after it; two bytes on is past a
  // marker whose 0xFF it stopped at.
  document->stream->RoundUpBitOffset();
  document->stream->Advance(2);
  return bitmap;
}

}  // namespace

int Jbig2PageRowsFor(Jbig2Document* document, const Jbig2Segment* segment,
                     const Jbig2RegionInfo& info, bool within_rows, Jbig2Bitmap* rows,
                     Jbig2Bitmap** target) {
  *target = nullptr;
  // An intermediate region must not touch the page, so it gets no target and the caller decodes
  // into a bitmap of its own.
  if (IsIntermediateRegion(segment->type())) return kJbig2Ok;
  const int result = document->PageRowsFor(info, within_rows, rows);
  // Success without a target is possible too: rows without data mean that the caller needs its own
  // bitmap.
  if (rows->data) *target = rows;
  return result;
}

int Jbig2FinishRegion(Jbig2Document* document, Jbig2Segment* segment, const Jbig2RegionInfo& info,
                 Jbig2Bitmap* bitmap, uint64_t bytes) {
  // Takes over the bitmap. Here the segment becomes its owner and `bytes` stays counted, since the
  // pixels live on.
  if (IsIntermediateRegion(segment->type())) {
    segment->result_kind = Jbig2ResultKind::kBitmap;
    segment->result = bitmap;
    return kJbig2Ok;
  }
  // The bitmap and its budget are given back even when composing fails; only the result tells the
  // caller.
  const int result = document->ComposeRegion(info, bitmap);
  Jbig2Bitmap::Release(bitmap);
  document->Unreserve(bytes);
  return result;
}

// Parses the header, picks the page rows or a reserved bitmap as the destination, decodes by MMR
// or MQ, and leaves the rest to Jbig2FinishRegion unless the pixels are already in the page.
int Jbig2ProcessGenericRegion(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  Jbig2RegionInfo info;
  uint8_t flags = 0;
  Jbig2GenericRegionParams params;
  bool header = info.Read(stream) && stream->ReadByte(&flags);
  // Flags 0x0C, for example, mean MQ coding, template 2 and typical prediction. After a failed
  // read these values go unused, as the header test below returns first.
  params.mmr = flags & 1;
  params.gb_template = (flags >> 1) & 3;
  params.typical_prediction = (flags >> 3) & 1;
  if (header && !params.mmr)
    header = Jbig2ReadAtPixels(stream, params.gb_template == 0 ? 8 : 2, params.at);
  if (!header) {
    allocator->Error("generic region segment : data header too short.");
    return kJbig2TooShort;
  }
  params.allocator = allocator;
  params.width = info.width;
  params.height = info.height;
  Jbig2Bitmap page_rows;
  int result = Jbig2PageRowsFor(document, segment, info, false, &page_rows, &params.target);
  uint64_t bytes = 0;
  // Only a separate bitmap is charged to the budget; with a target, `bytes` stays 0.
  if (result == kJbig2Ok && !params.target) result = Jbig2ReserveRegion(document, info, &bytes);
  if (result != kJbig2Ok) return result;
  Jbig2Bitmap* bitmap = nullptr;
  if (params.mmr) {
    bitmap = Jbig2DecodeGenericRegionMmr(params, stream);
    stream->RoundUpBitOffset();
  } else {
    bitmap = DecodeArithmetic(document, Jbig2GenericContextCount(params.gb_template),
                              [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts) {
                                return Jbig2DecodeGenericRegion(params, decoder, contexts);
                              });
  }
  // Decoded in place, the region needs no composing, and no reservation has to be undone.
  if (params.target) return bitmap ? kJbig2Ok : kJbig2SyntaxError;
  if (!bitmap) {
    document->Unreserve(bytes);
    return kJbig2SyntaxError;
  }
  return Jbig2FinishRegion(document, segment, info, bitmap, bytes);
}

// Refines either the bitmap of a referred-to intermediate region or, when the segment refers to
// nothing, the page itself. The output is a new bitmap, so the reference stays unchanged while it
// is being read.
int Jbig2ProcessRefinementRegion(Jbig2Document* document, Jbig2Segment* segment) {
  Jbig2Allocator* allocator = document->allocator;
  Jbig2Stream* stream = document->stream;
  Jbig2RegionInfo info;
  uint8_t flags = 0;
  Jbig2RefinementRegionParams params;
  bool header = info.Read(stream) && stream->ReadByte(&flags);
  params.gr_template = flags & 1;
  params.typical_prediction = (flags >> 1) & 1;
  // Only template 0 has adaptive pixels: two x, y pairs, one in the output and one in the
  // reference.
  if (header && params.gr_template == 0) header = Jbig2ReadAtPixels(stream, 4, params.at);
  if (!header) {
    allocator->Error("generic refinement region segment : data header too short.");
    return kJbig2TooShort;
  }
  const Jbig2Bitmap* reference = nullptr;
  for (int32_t i = 0; i < segment->referred_count; i++) {
    const Jbig2Segment* referred = document->FindSegment(segment->referred[i]);
    if (!referred) {
      allocator->Error("generic refinement region segment : can't find refered to segments");
      return kJbig2SyntaxError;
    }
    // The first bitmap found wins, but the loop goes on, so that a missing segment further down
    // the list is still an error. The bitmap stays the property of its segment.
    if (!reference && IsIntermediateRegion(referred->type()) &&
        referred->result_kind == Jbig2ResultKind::kBitmap) {
      reference = static_cast<const Jbig2Bitmap*>(referred->result);
    }
  }
  // A segment that names others never falls back to the page.
  if (segment->referred_count > 0 && !reference) {
    allocator->Error(
        "generic refinement region segment : can't find refered to intermediate region");
    return kJbig2SyntaxError;
  }
  uint64_t bytes = 0;
  int result = Jbig2ReserveRegion(document, info, &bytes);
  if (result != kJbig2Ok) return result;
  // Without referred-to segments the region refines the page under it. The
  // page is read in place where it can be; else that part is copied out,
  // within the region's own budget a second time.
  Jbig2Bitmap page_view;
  Jbig2Bitmap* page_part = nullptr;
  if (!reference && document->page && PageAreaView(*document->page, info, &page_view)) {
    reference = &page_view;
  } else if (!reference) {
    // On either failure only the output's reservation is in force: without a page the second
    // Reserve is not even tried.
    if (!document->page || !document->Reserve(bytes)) {
      document->Unreserve(bytes);
      return document->page ? kJbig2TooLarge : kJbig2SyntaxError;
    }
    page_part = document->page->Extract(info.x, info.y, info.width, info.height);
    if (!page_part) {
      // Both the output and the copy have been counted by now.
      document->Unreserve(2 * bytes);
      return kJbig2SyntaxError;
    }
    reference = page_part;
  }
  params.allocator = allocator;
  params.width = info.width;
  params.height = info.height;
  params.reference = reference;
  Jbig2Bitmap* bitmap =
      DecodeArithmetic(document, Jbig2RefinementContextCount(params.gr_template),
                       [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts) {
                         return Jbig2DecodeRefinementRegion(params, decoder, contexts);
                       });
  // The copy is needed only during decoding, so its share of the budget is returned before the
  // outcome is looked at.
  if (page_part) {
    Jbig2Bitmap::Release(page_part);
    document->Unreserve(bytes);
  }
  if (!bitmap) {
    document->Unreserve(bytes);
    return kJbig2SyntaxError;
  }
  return Jbig2FinishRegion(document, segment, info, bitmap, bytes);
}
