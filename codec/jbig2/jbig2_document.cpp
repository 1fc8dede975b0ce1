/*
 * Decodes the first page of a JBIG2 stream by reading its segments in order and drawing their
 * regions on one page bitmap. DecodeInto and DecodePage first decode the global segments, a nested
 * document, then choose sequential or random-access reading. Both readers hand each segment to
 * ProcessSegment, which picks the handler by type; finished segments stay in the list and the
 * index so that later ones can refer to them. The stream's position and end, the page and
 * held_bytes, the count kept against the memory budget, are shared by all these steps. Page
 * information has to come before a region is accepted.
 */
#include "codec/jbig2/jbig2_document.h"

#include <cstring>

#include "base/codec_limits.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_huffman.h"

namespace {

// A header is at least this long; fewer bytes left end the stream.
constexpr uint32_t kMinHeaderSize = 11;
constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// ProcessSegment refuses these types until page information has made a page active.
bool IsRegionType(uint8_t type) {
  switch (type) {
    case 4:
    case 6:
    case 7:
    case 20:
    case 22:
    case 23:
    case 36:
    case 38:
    case 39:
    case 40:
    case 42:
    case 43:
      return true;
    default:
      return false;
  }
}

}  // namespace

Jbig2Document* Jbig2Document::Create(Jbig2Allocator* allocator, const uint8_t* global_data,
                                     uint32_t global_size, const uint8_t* data, uint32_t size,
                                     uint32_t organisation) {
  Jbig2Document* document = Jbig2New<Jbig2Document>(allocator);
  if (!document) return nullptr;
  document->allocator = allocator;
  document->organisation = organisation;
  // The containers get their allocator before the first step that can fail, because Destroy also
  // takes half-built documents and frees their blocks through it.
  document->segments.allocator = allocator;
  document->page_infos.allocator = allocator;
  document->index.allocator = allocator;
  document->memory_budget = kMaxCodecBufferSize;
  document->stream = Jbig2New<Jbig2Stream>(allocator);
  bool ready = document->stream != nullptr;
  if (ready) *document->stream = Jbig2Stream{allocator, data, size, 0, 0, size};
  if (ready && global_data && global_size > 0) {
    // The nested document gets no globals of its own, so the recursion ends after one level.
    document->global = Create(allocator, nullptr, 0, global_data, global_size, kJbig2Embedded);
    ready = document->global != nullptr;
  }
  if (!ready) {
    Destroy(document);
    return nullptr;
  }
  return document;
}

// The allocator is read out first, since the document that holds it is itself deleted last.
void Jbig2Document::Destroy(Jbig2Document* document) {
  if (!document) return;
  Jbig2Allocator* allocator = document->allocator;
  Destroy(document->global);
  for (uint32_t i = 0; i < document->page_infos.count; i++)
    Jbig2Delete(allocator, document->page_infos.items[i]);
  document->ReleasePage();
  Jbig2Delete(allocator, document->stream);
  for (uint32_t i = 0; i < document->segments.count; i++)
    Jbig2Segment::Destroy(document->segments.items[i]);
  document->segments.FreeBlock();
  document->page_infos.FreeBlock();
  document->index.FreeBlock();
  Jbig2Delete(allocator, document);
}

// Each document counts its own held_bytes, so a stream and its globals may together reserve up to
// twice this number. Nothing already held is freed: a budget below held_bytes just makes further
// reservations fail.
void Jbig2Document::SetMemoryBudget(uint64_t bytes) {
  memory_budget = bytes;
  if (global) global->SetMemoryBudget(bytes);
}

// Compares by subtraction because held_bytes + bytes could wrap; the first test keeps the
// subtraction itself from wrapping. With a budget of 100 and 60 held, 40 passes, while 41 fails as
// 60 > 59. What is reserved for a block that is then not obtained must be given back with
// Unreserve.
bool Jbig2Document::Reserve(uint64_t bytes) {
  if (bytes > memory_budget || held_bytes > memory_budget - bytes) return false;
  held_bytes += bytes;
  return true;
}

void Jbig2Document::ReleasePage() {
  if (!page) return;
  // Stride times the present height is what CreatePage reserved plus what GrowPageFor added, so it
  // must be worked out before the bitmap is released.
  if (page->owns_data) Unreserve(uint64_t(page->stride) * uint64_t(page->height));
  Jbig2Bitmap::Release(page);
  page = nullptr;
}

int Jbig2Document::DecodeByOrganisation() {
  switch (organisation) {
    case kJbig2FileWithHeader:
      return ParseFileHeader();
    case kJbig2Sequential:
    case kJbig2Embedded:
      return DecodeSequential();
    case kJbig2RandomAccess:
      return DecodeRandomAccess();
    default:
      return kJbig2BadOrganisation;
  }
}

// Draws into the caller's buffer, whose sides stay as given whatever the page information says.
// Unlike DecodePage, it also succeeds when the stream holds no page information.
int Jbig2Document::DecodeInto(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch) {
  if (global) {
    const int result = global->DecodeSequential();
    if (result != kJbig2Ok) return result;
  }
  ReleasePage();
  page = Jbig2Bitmap::Wrap(allocator, width, height, pitch, buffer);
  if (!page) return kJbig2SyntaxError;
  // Must be set before decoding: it keeps ProcessPageInformation from replacing the wrapped page
  // and GrowPageFor from growing it.
  external_buffer = 1;
  return DecodeByOrganisation();
}

// On success the caller owns the bitmap. On an error `page_out` stays null and a page already
// begun remains with the document.
int Jbig2Document::DecodePage(Jbig2Bitmap** page_out) {
  *page_out = nullptr;
  if (global) {
    const int result = global->DecodeSequential();
    if (result != kJbig2Ok) return result;
  }
  ReleasePage();
  external_buffer = 0;
  const int result = DecodeByOrganisation();
  if (result != kJbig2Ok) return result;
  // A stream that ends before any page information has no page to give.
  if (!page) return kJbig2SyntaxError;
  *page_out = page;
  // Without this, the next ReleasePage or Destroy would free the bitmap just handed over.
  page = nullptr;
  return kJbig2Ok;
}

int Jbig2Document::ParseFileHeader() {
  // The comparison below reads eight bytes straight from the data, so they must be there.
  if (stream->size < 8) {
    allocator->Error("file header too short.");
    return kJbig2TooShort;
  }
  for (int i = 0; i < 8; i++) {
    if (stream->data[i] != kFileId[i]) {
      allocator->Error("not jbig2 file");
      return kJbig2NotJbig2;
    }
  }
  stream->position = 8;
  uint8_t flags = 0;
  if (!stream->ReadByte(&flags)) {
    allocator->Error("file header too short.");
    return kJbig2TooShort;
  }
  // The number of pages sizes nothing: only the first page is decoded.
  uint32_t page_count = 0;
  // Bit 1 of the flags says that the page count is absent. With flags 3 the segments start at byte
  // 9; with flags 1 four bytes of count come first and they start at byte 13.
  if (!(flags & 2) && !stream->ReadU32(&page_count)) {
    allocator->Error("file header too short.");
    return kJbig2TooShort;
  }
  if (flags & 1) {
    // Replaces the organisation given to Create, so that another decode call does not parse the
    // file header again.
    organisation = kJbig2Sequential;
    return DecodeSequential();
  }
  organisation = kJbig2RandomAccess;
  return DecodeRandomAccess();
}

// Puts the segment in both the list and the index or in neither; on false it still belongs to the
// caller. A repeated number is no failure: the list keeps the segment, but lookups go on finding
// the first one.
bool Jbig2Document::AddSegment(Jbig2Segment* segment) {
  if (!segments.Append(segment)) return false;
  if (!index.Add(segment)) {
    segments.count--;
    return false;
  }
  return true;
}

int Jbig2Document::DecodeSequential() {
  // Having nothing at all to read is an error to the callers, unlike running out after some
  // segments.
  if (stream->position == stream->size) return kJbig2EndOfFile;
  while (stream->size - stream->position >= kMinHeaderSize) {
    Jbig2Segment* segment = Jbig2Segment::Create(allocator);
    if (!segment) return kJbig2SyntaxError;
    int result = segment->ReadHeader(stream);
    if (result == kJbig2Ok) result = ProcessSegment(segment);
    // The ending segment is dropped and the rest of the stream is left unread.
    if (result == kJbig2EndOfPage || result == kJbig2EndOfFile) {
      Jbig2Segment::Destroy(segment);
      return kJbig2Ok;
    }
    if (result != kJbig2Ok || !AddSegment(segment)) {
      Jbig2Segment::Destroy(segment);
      return result != kJbig2Ok ? result : kJbig2SyntaxError;
    }
    if (segment->data_length == Jbig2Segment::kUnknownLength) {
      stream->Advance(4);  // the row count after a region of unknown length
    } else {
      // Counts from the start of the data, not from where the handler stopped, so one that reads
      // too little or too much cannot shift the next header.
      stream->position = segment->data_start;
      stream->Advance(segment->data_length);
    }
  }
  return kJbig2Ok;
}

// Works in two passes: first all the headers, up to a segment of type 51 or the end of the stream,
// then the data parts, which follow one another in the same order.
int Jbig2Document::DecodeRandomAccess() {
  while (stream->size - stream->position > kMinHeaderSize) {
    Jbig2Segment* segment = Jbig2Segment::Create(allocator);
    if (!segment) return kJbig2SyntaxError;
    const int result = segment->ReadHeader(stream);
    if (result != kJbig2Ok) {
      Jbig2Segment::Destroy(segment);
      return result;
    }
    if (segment->type() == 51) {
      Jbig2Segment::Destroy(segment);
      break;
    }
    if (!segments.Append(segment)) {
      Jbig2Segment::Destroy(segment);
      return kJbig2SyntaxError;
    }
  }
  // Segments join the index as their data is processed, so that none can
  // find a later one.
  const uint32_t header_count = segments.count;
  // From here on the count covers finished segments only. The pointers beyond it still lie in the
  // list's block and are reached through header_count.
  segments.count = 0;
  uint32_t data_start = stream->position;
  int result = kJbig2Ok;
  for (next_segment = 0; next_segment < header_count; next_segment++) {
    Jbig2Segment* segment = segments.items[next_segment];
    segment->data_start = data_start;
    stream->position = data_start;
    stream->bit_offset = 0;
    result = ProcessSegment(segment);
    if (result != kJbig2Ok || !index.Add(segment)) break;
    segments.count++;
    // Added in 64 bits and cut to the stream's size: from 100, a length of 0xFFFFFFF0 in a stream
    // of 5000 bytes gives 5000, where a 32-bit sum would wrap back to 84.
    const uint64_t next = uint64_t{data_start} + segment->data_length;
    data_start = uint32_t(next < stream->size ? next : stream->size);
  }
  // The segments not kept (the failed one and those after it) go now.
  for (uint32_t i = segments.count; i < header_count; i++) Jbig2Segment::Destroy(segments.items[i]);
  if (result == kJbig2EndOfPage || result == kJbig2EndOfFile) return kJbig2Ok;
  // A good result with fewer segments than headers means that the index could not take one.
  return result != kJbig2Ok ? result
                            : (segments.count == header_count ? kJbig2Ok : kJbig2SyntaxError);
}

// A global segment hides one of the stream's own with the same number.
Jbig2Segment* Jbig2Document::FindSegment(uint32_t number) const {
  if (global) {
    if (Jbig2Segment* segment = global->FindSegment(number)) return segment;
  }
  return index.Find(number);
}

// Gives the n-th match, counted from 0 in the order of the references; numbers that are not found
// are passed over. n drops only on a segment of the right type: for types 0, 53, 0 and n = 1, the
// first match lowers n to 0 and the third entry is returned.
Jbig2Segment* Jbig2Document::FindReferredSegment(const Jbig2Segment* segment, uint8_t type,
                                                 uint32_t n) const {
  for (int32_t i = 0; i < segment->referred_count; i++) {
    Jbig2Segment* referred = FindSegment(segment->referred[i]);
    if (referred && referred->type() == type && n-- == 0) return referred;
  }
  return nullptr;
}

int Jbig2Document::ProcessSegment(Jbig2Segment* segment) {
  const uint8_t type = segment->type();
  if (IsRegionType(type) && !page_active) {
    allocator->Error("segment syntax error.");
    return kJbig2SyntaxError;
  }
  // Readers of the data part stop at its end when its length is known.
  const uint64_t end = uint64_t{stream->position} + segment->data_length;
  // A length that runs past the stream is cut to its size. The position must already stand at the
  // segment's data.
  stream->end = segment->data_length == Jbig2Segment::kUnknownLength || end > stream->size
                    ? stream->size
                    : uint32_t(end);
  // kJbig2EndOfPage and kJbig2EndOfFile are no failures: both reading loops stop on them and
  // report kJbig2Ok.
  int result = kJbig2Ok;
  switch (type) {
    case 36:
    case 38:
    case 39:
      result = Jbig2ProcessGenericRegion(this, segment);
      break;
    case 40:
    case 42:
    case 43:
      result = Jbig2ProcessRefinementRegion(this, segment);
      break;
    case 0:
      result = Jbig2ProcessSymbolDictionary(this, segment);
      break;
    case 4:
    case 6:
    case 7:
      result = Jbig2ProcessTextRegion(this, segment);
      break;
    case 16:
      result = Jbig2ProcessPatternDictionary(this, segment);
      break;
    case 20:
    case 22:
    case 23:
      result = Jbig2ProcessHalftoneRegion(this, segment);
      break;
    case 48:
      // Only the first page is decoded: the next page's information ends it
      // where its end-of-page segment is missing.
      if (page_active) {
        page_active = 0;
        result = kJbig2EndOfPage;
        break;
      }
      result = ProcessPageInformation();
      break;
    case 49:
      page_active = 0;
      result = kJbig2EndOfPage;
      break;
    case 50:
    case 52:
    case 62:
      stream->Advance(segment->data_length == Jbig2Segment::kUnknownLength ? 0
                                                                           : segment->data_length);
      break;
    case 51:
      result = kJbig2EndOfFile;
      break;
    case 53:
      result = ProcessTables(segment);
      break;
    default:
      break;  // reserved types are skipped
  }
  // The next header lies beyond this segment's data, so the limit has to be lifted again.
  stream->end = stream->size;
  return result;
}

int Jbig2Document::ProcessPageInformation() {
  Jbig2PageInfo* info = Jbig2New<Jbig2PageInfo>(allocator);
  if (!info) return kJbig2SyntaxError;
  info->allocator = allocator;
  if (!info->Read(stream)) {
    Jbig2Delete(allocator, info);
    allocator->Error("segment data too short.");
    return kJbig2TooShort;
  }
  // A page of unknown height starts with one stripe's rows and relies on GrowPageFor, which grows
  // striped pages only.
  if (info->height == Jbig2PageInfo::kUnknownHeight && !info->striped) {
    allocator->Warning("page height = 0xffffffff buf stripe field is 0");
    info->striped = 1;
  }
  if (!external_buffer) {
    // An earlier page goes first, so that its bytes are back in the budget before the new one is
    // reserved.
    ReleasePage();
    const uint64_t height =
        info->height == Jbig2PageInfo::kUnknownHeight ? info->max_stripe_size : info->height;
    const int result = CreatePage(info->width, height);
    if (result != kJbig2Ok) {
      Jbig2Delete(allocator, info);
      return result;
    }
  }
  // A created bitmap's data is not cleared, and regions combine with what is already there.
  if (page) page->Fill(info->default_pixel());
  if (!page_infos.Append(info)) {
    Jbig2Delete(allocator, info);
    return kJbig2SyntaxError;
  }
  page_active = 1;
  return kJbig2Ok;
}

// Checks the sides, then the codec limit, then the budget, and allocates only after all three. A
// page 33 pixels wide and 100 high takes 8 bytes a row, so 800 bytes are reserved.
int Jbig2Document::CreatePage(uint32_t width, uint64_t height) {
  using Size = unsigned long long;
  const char* kPrefix = "page information segment : a page of";
  if (width > Jbig2Bitmap::kMaxSide || height > Jbig2Bitmap::kMaxSide) {
    allocator->Error("%s %u x %llu pixels is larger than the limit of %llu pixels a side.", kPrefix,
                     width, Size(height), Size(Jbig2Bitmap::kMaxSide));
    return kJbig2TooLarge;
  }
  // Both sides are within 2^24 here: the product cannot overflow.
  const uint64_t bytes = Jbig2Stride(width) * height;
  if (bytes > kMaxCodecBufferSize) {
    allocator->Error("%s %u x %llu pixels needs %llu bytes, more than the limit of %llu bytes.",
                     kPrefix, width, Size(height), Size(bytes), Size(kMaxCodecBufferSize));
    return kJbig2TooLarge;
  }
  if (!Reserve(bytes)) {
    // The bytes left are shown as 0 when held_bytes already passes the budget, as it can after
    // SetMemoryBudget; the plain difference would wrap.
    allocator->Error(
        "%s %u x %llu pixels needs %llu bytes, more than the %llu bytes left of the limit of "
        "%llu bytes.",
        kPrefix, width, Size(height), Size(bytes),
        Size(memory_budget > held_bytes ? memory_budget - held_bytes : 0), Size(memory_budget));
    return kJbig2TooLarge;
  }
  page = Jbig2Bitmap::Create(allocator, width, height);
  if (!page) {
    Unreserve(bytes);
    allocator->Error(
        "page information segment : cannot allocate %llu bytes for a page of %u x "
        "%llu pixels.",
        Size(bytes), width, Size(height));
    return kJbig2SyntaxError;
  }
  return kJbig2Ok;
}

int Jbig2Document::ProcessTables(Jbig2Segment* segment) {
  Jbig2HuffmanTable* table = Jbig2HuffmanTable::CreateFromSegment(allocator, stream);
  if (!table || !table->valid) {
    Jbig2HuffmanTable::Destroy(table);
    return kJbig2SyntaxError;
  }
  // A table lasts as long as the stream, and its lines take some hundred
  // times the bytes that code them: counted, so that many cannot pile up.
  if (!Reserve(table->HeldBytes())) {
    Jbig2HuffmanTable::Destroy(table);
    return kJbig2TooLarge;
  }
  // The kind tells how to read the result pointer, so the two are set together.
  segment->result_kind = Jbig2ResultKind::kHuffmanTable;
  segment->result = table;
  stream->RoundUpBitOffset();
  return kJbig2Ok;
}

// Makes a striped page reach the region's last row: with 100 rows, a region of height 30 at y = 90
// grows it to 120. Other pages are left as they are with kJbig2Ok, and the region may then hang
// over the bottom. Callers check first that there is a page.
int Jbig2Document::GrowPageFor(const Jbig2RegionInfo& info) {
  const Jbig2PageInfo* last = page_infos.count ? page_infos.items[page_infos.count - 1] : nullptr;
  const uint64_t bottom = uint64_t{info.y} + info.height;
  if (external_buffer || !last || !last->striped || bottom <= uint64_t(page->height))
    return kJbig2Ok;
  uint64_t old_bytes = uint64_t(page->stride) * uint64_t(page->height);
  uint64_t new_bytes = 0;
  // Only the added rows are reserved, as the old ones are counted already; the new size is no
  // smaller because the width stays and the height rises.
  if (Jbig2Bitmap::DataSize(uint64_t(page->width), bottom, &new_bytes) != kJbig2Ok ||
      !Reserve(new_bytes - old_bytes)) {
    return kJbig2TooLarge;
  }
  const int result = page->GrowHeight(bottom, last->default_pixel());
  if (result != kJbig2Ok) Unreserve(new_bytes - old_bytes);
  return result;
}

int Jbig2Document::ComposeRegion(const Jbig2RegionInfo& info, const Jbig2Bitmap* region) {
  const uint8_t op = info.combination_operator();
  // Larger values name no Jbig2ComposeOp and must not reach the cast below.
  if (op > 4) {
    allocator->Error("segment syntax error.");
    return kJbig2SyntaxError;
  }
  if (!page) return kJbig2SyntaxError;
  const int result = GrowPageFor(info);
  if (result != kJbig2Ok) return result;
  // The result is ignored on purpose of control flow: a region that cannot be placed, such as one
  // beyond kMaxOffset, leaves the page as it was and decoding goes on.
  region->ComposeOnto(page, int64_t{info.x}, int64_t{info.y}, Jbig2ComposeOp(op));
  return kJbig2Ok;
}

namespace {

// No pixel of rows first … first + count - 1 is set (padding aside).
bool RowsBlank(const Jbig2Bitmap& bitmap, uint32_t first, uint32_t count) {
  const int64_t whole = bitmap.width / 8;
  const int rest = bitmap.width % 8;
  for (uint32_t y = first; y < first + count; y++) {
    const uint8_t* row = bitmap.Row(int32_t(y));
    // Keeps only the pixels of a last, partial byte: for a width of 19, rest is 3 and the mask's
    // low byte is 0xE0, the top three bits.
    uint64_t bits = rest ? row[whole] & (0xFF00 >> rest) : 0;
    int64_t i = 0;
    for (uint64_t word; i + 8 <= whole; i += 8) {
      // Copied rather than read through a cast pointer, since a row need not be aligned for 64-bit
      // access.
      std::memcpy(&word, row + i, 8);
      bits |= word;
    }
    for (; i < whole; i++) bits |= row[i];
    if (bits) return false;
  }
  return true;
}

}  // namespace

// Makes `rows` a view of the page's own rows at the region's height, when pixels written there
// directly would equal composing the region. Otherwise it returns kJbig2Ok with `rows` untouched.
// The view must not be used once the page is grown or released.
int Jbig2Document::PageRowsFor(const Jbig2RegionInfo& info, bool within_rows,
                              Jbig2Bitmap* rows) {
  const auto op = Jbig2ComposeOp(info.combination_operator());
  // On blank rows, OR and XOR give the region's own pixels, as replacing does. AND would give 0
  // everywhere and XNOR the inverse, so they get no view.
  if (!page || !page->data || info.height == 0 || info.width == 0 ||
      (op != Jbig2ComposeOp::kOr && op != Jbig2ComposeOp::kXor && op != Jbig2ComposeOp::kReplace))
    return kJbig2Ok;
  const bool whole_rows = info.x == 0 && info.width == uint32_t(page->width);
  // A narrower region is accepted only on request and if it fits the width: x = 150 with 60
  // columns fails on a page of 200. Replace is left out because its rows are not checked for being
  // blank, so pixels beside the region may be set.
  if (!whole_rows && (!within_rows || op == Jbig2ComposeOp::kReplace ||
                      uint64_t{info.x} + info.width > uint64_t(page->width)))
    return kJbig2Ok;
  const int result = GrowPageFor(info);
  if (result != kJbig2Ok) return result;
  // A page that could not grow may still be too short. This test comes first because RowsBlank
  // reads the rows without checking their range.
  if (uint64_t{info.y} + info.height > uint64_t(page->height) ||
      (op != Jbig2ComposeOp::kReplace && !RowsBlank(*page, info.y, info.height)))
    return kJbig2Ok;
  rows->allocator = allocator;
  // The view spans the full page width even for a narrower region, so columns still count from the
  // page's left edge.
  rows->width = page->width;
  rows->height = int32_t(info.height);
  rows->stride = page->stride;
  rows->data = page->Row(int32_t(info.y));
  rows->owns_data = 0;
  return kJbig2Ok;
}
