/*
 * Builds prefix codes from code lengths and uses them to decode integers and symbol IDs one bit at
 * a time. Tables are filled from built-in lines or from the stream, codes are then assigned by
 * length, and the entries are grouped by length. Because the codes of one length are consecutive,
 * a decoder needs only the first code and the number of entries of each length to turn the bits
 * read so far into an index. Lines must therefore be complete, and their count stored, before
 * codes are assigned, and nothing can be decoded before that.
 */
#include "codec/jbig2/jbig2_huffman.h"

#include <cstring>
#include <type_traits>

#include "base/codec_limits.h"

bool Jbig2AssignPrefixCodes(const int32_t* lengths, uint32_t count, uint32_t* codes) {
  constexpr int32_t kMax = Jbig2HuffmanTable::kMaxLength;
  uint64_t length_count[kMax + 1] = {};
  int32_t longest = 0;
  for (uint32_t i = 0; i < count; i++) {
    // Checked before the length is used as an index into length_count.
    if (lengths[i] < 0 || lengths[i] > kMax) return false;
    if (lengths[i] > 0) length_count[lengths[i]]++;
    if (lengths[i] > longest) longest = lengths[i];
  }
  // Each length starts where the codes of the previous length ended, with one bit appended.
  // Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for lengths 1, 2 and 3, so the entries get 10,
  // 0, 110 and 111 in binary. length_count[0] stays 0 because entries without a code are not
  // counted.
  uint64_t next_code[kMax + 1] = {};
  uint64_t first = 0;
  for (int32_t n = 1; n <= longest; n++) {
    // Kept below 2^40 so that over-subscribed lengths cannot overflow; such
    // codes are wider than their length and are never matched.
    first = (first + length_count[n - 1]) << 1;
    if (first > (uint64_t{1} << 40)) first = uint64_t{1} << 40;
    next_code[n] = first;
  }
  for (uint32_t i = 0; i < count; i++) {
    const int32_t n = lengths[i];
    if (n == 0) {
      codes[i] = 0;
      continue;
    }
    const uint64_t code = next_code[n]++;
    // Clamped instead of truncated, since dropping the high bits could leave a small code equal to
    // that of another entry.
    codes[i] = code > UINT32_MAX ? UINT32_MAX : uint32_t(code);
  }
  return true;
}

namespace {

// Reads `count` bits (up to 32); false when none is there at all.
bool ReadBits(Jbig2Stream* stream, int32_t count, uint32_t* value) {
  *value = 0;
  for (int32_t i = 0; i < count; i++) {
    uint32_t bit = 0;
    // A read cut short after at least one bit still succeeds, with the bits it got at the low end:
    // asking for 4 and finding only 1, 0 gives 2. A count of 0 succeeds with value 0.
    if (!stream->ReadBit(&bit)) return i > 0;
    *value = *value << 1 | bit;
  }
  return true;
}

}  // namespace

bool Jbig2HuffmanTable::Reserve(int32_t lines) {
  if (lines <= capacity_) return true;
  // Capacity doubles from 16, so asking for 40 lines gives 64 and adding lines one by one rarely
  // reallocates.
  int32_t capacity = capacity_ ? capacity_ : 16;
  while (capacity < lines) capacity *= 2;
  // The old pointer is replaced only when the reallocation succeeds, so after a failure each
  // member still holds a block that Destroy can free.
  auto grow = [&](auto*& block) {
    void* grown = allocator->Realloc(block, size_t(capacity) * sizeof(*block));
    if (grown) block = static_cast<std::remove_reference_t<decltype(block)>>(grown);
    return grown != nullptr;
  };
  if (!grow(codes) || !grow(prefix_lengths) || !grow(range_lengths) || !grow(range_lows) ||
      !grow(lines_by_length)) {
    return false;
  }
  // Recorded only once all five blocks have grown. If a later one fails, the earlier ones are
  // merely larger than capacity_ says, and it never overstates any block.
  capacity_ = capacity;
  return true;
}

bool Jbig2HuffmanTable::AssignCodes() {
  if (!Jbig2AssignPrefixCodes(prefix_lengths, uint32_t(line_count), codes)) return false;
  // Lines grouped by length, in line order within a length: consecutive
  // codes, so a code finds its line by subtraction.
  uint32_t counts[kMaxLength + 2] = {};
  // Lines of prefix length 0 are counted too. They fill the group at the front of lines_by_length,
  // which Decode does not search because it starts at length 1.
  for (int32_t i = 0; i < line_count; i++) counts[prefix_lengths[i]]++;
  length_start[0] = 0;
  // Running sums turn the counts into group bounds: group n spans length_start[n] up to
  // length_start[n + 1]. For lengths 2, 1, 3, 3 the groups of 1, 2 and 3 start at 0, 1 and 2, and
  // lines_by_length becomes 1, 0, 2, 3.
  for (int32_t n = 0; n <= kMaxLength; n++) length_start[n + 1] = length_start[n] + counts[n];
  uint32_t fill[kMaxLength + 1];
  // The fill positions advance as lines are placed, so they are a copy; length_start itself must
  // keep the bounds for Decode.
  std::memcpy(fill, length_start, sizeof(fill));
  for (int32_t i = 0; i < line_count; i++) {
    const int32_t n = prefix_lengths[i];
    lines_by_length[fill[n]++] = i;
  }
  // Unused lengths keep 0 here, which does no harm because Decode skips a length without lines
  // before comparing codes.
  for (int32_t n = 1; n <= kMaxLength; n++) {
    if (counts[n]) first_code[n] = codes[lines_by_length[length_start[n]]];
  }
  return true;
}

Jbig2HuffmanTable* Jbig2HuffmanTable::CreateStandard(Jbig2Allocator* allocator, int number) {
  if (number < 1 || number > 15) return nullptr;
  const Jbig2StandardTable& standard = kJbig2StandardTables[number - 1];
  Jbig2HuffmanTable* table = Jbig2New<Jbig2HuffmanTable>(allocator);
  if (!table) return nullptr;
  table->allocator = allocator;
  table->has_oob = standard.has_oob;
  if (!table->Reserve(standard.count)) {
    Destroy(table);
    return nullptr;
  }
  for (int32_t i = 0; i < standard.count; i++) {
    table->prefix_lengths[i] = standard.lines[i].prefix_length;
    table->range_lengths[i] = standard.lines[i].range_length;
    table->range_lows[i] = standard.lines[i].range_low;
  }
  // The count must be set before AssignCodes, which reads it to know how many lines to process.
  // Callers get the table even when that fails and have to look at `valid`.
  table->line_count = standard.count;
  table->valid = table->AssignCodes();
  return table;
}

Jbig2HuffmanTable* Jbig2HuffmanTable::CreateFromSegment(Jbig2Allocator* allocator,
                                                        Jbig2Stream* stream) {
  Jbig2HuffmanTable* table = Jbig2New<Jbig2HuffmanTable>(allocator);
  if (!table) return nullptr;
  table->allocator = allocator;
  uint8_t flags = 0;
  uint32_t low_bits = 0, high_bits = 0;
  // A short header gives back an empty table with `valid` still 0, so that null keeps meaning out
  // of memory.
  if (!stream->ReadByte(&flags) || !stream->ReadU32(&low_bits) || !stream->ReadU32(&high_bits)) {
    return table;
  }
  table->has_oob = flags & 1;
  // Both field widths are stored less one: flags of 0x42 give 2-bit prefix lengths, 5-bit range
  // lengths and no out-of-band line.
  const int32_t prefix_bits = ((flags >> 1) & 7) + 1;
  const int32_t range_bits = ((flags >> 4) & 7) + 1;
  // The bounds are sign-extended to 64 bits so that low - 1 and the running sum below cannot
  // overflow.
  const int64_t low = int32_t(low_bits);
  const int64_t high = int32_t(high_bits);
  int32_t count = 0;
  // Appends one line, growing the blocks as needed. It fails on a length above 32, which the up to
  // 8-bit fields can express, and when memory runs out; both end in a table that is not valid.
  auto add_line = [&](uint32_t prefix_length, uint32_t range_length, int64_t range_low) {
    if (prefix_length > uint32_t(kMaxLength) || range_length > uint32_t(kMaxLength)) return false;
    if (!table->Reserve(count + 1)) return false;
    table->prefix_lengths[count] = int32_t(prefix_length);
    table->range_lengths[count] = int32_t(range_length);
    table->range_lows[count] = range_low;
    count++;
    return true;
  };
  int64_t current_low = low;
  uint32_t prefix_length = 0, range_length = 0;
  bool complete = true;
  // Each line covers 2^range_length values and the next one starts right after: from low 0, range
  // lengths 4 and 3 put the following lines at 16 and 24. At least one line is read even when low
  // is not below high.
  do {
    if (!ReadBits(stream, prefix_bits, &prefix_length) ||
        !ReadBits(stream, range_bits, &range_length) ||
        !add_line(prefix_length, range_length, current_low)) {
      complete = false;
      break;
    }
    current_low += int64_t{1} << range_length;
  } while (current_low < high);
  // The closing lines carry only a prefix length in the data; their range length is fixed at 32.
  // The order of lower, upper and then out-of-band matters, since Decode recognises them by their
  // distance from the end.
  complete = complete && ReadBits(stream, prefix_bits, &prefix_length) &&
             add_line(prefix_length, 32, low - 1) &&
             ReadBits(stream, prefix_bits, &prefix_length) && add_line(prefix_length, 32, high);
  if (complete && table->has_oob) {
    complete = ReadBits(stream, prefix_bits, &prefix_length) && add_line(prefix_length, 0, 0);
  }
  table->line_count = count;
  table->valid = complete && table->AssignCodes();
  return table;
}

void Jbig2HuffmanTable::Destroy(Jbig2HuffmanTable* table) {
  // The Create functions call this on tables whose blocks may not all exist yet, so the
  // allocator's Free has to accept null.
  if (!table) return;
  Jbig2Allocator* allocator = table->allocator;
  allocator->Free(table->codes);
  allocator->Free(table->prefix_lengths);
  allocator->Free(table->range_lengths);
  allocator->Free(table->range_lows);
  allocator->Free(table->lines_by_length);
  Jbig2Delete(allocator, table);
}

int Jbig2HuffmanTable::Decode(Jbig2Stream* stream, int32_t* value) const {
  uint64_t code = 0;
  for (int32_t length = 1; length <= kMaxLength; length++) {
    uint32_t bit = 0;
    if (!stream->ReadBit(&bit)) return -1;
    code = code << 1 | bit;
    const uint32_t lines = length_start[length + 1] - length_start[length];
    if (lines == 0 || code < first_code[length] || code - first_code[length] >= lines) continue;
    const int32_t line = lines_by_length[length_start[length] + (code - first_code[length])];
    // Out-of-band is told by position alone. It has no offset bits, and *value is left untouched.
    if (has_oob && line == line_count - 1) return 1;
    uint32_t offset = 0;
    ReadBits(stream, range_lengths[line], &offset);
    const bool lower = line == line_count - 2 - int32_t(has_oob);
    const int64_t result =
        lower ? range_lows[line] - int64_t{offset} : range_lows[line] + int64_t{offset};
    // The sum is formed in 64 bits because a 32-bit offset can carry it past either end of int32.
    if (result < INT32_MIN || result > INT32_MAX) return kJbig2SyntaxError;
    *value = int32_t(result);
    return 0;
  }
  // No code is longer than kMaxLength: what follows cannot match.
  return -1;
}

Jbig2SymbolCode* Jbig2DecodeSymbolIdTable(Jbig2Allocator* allocator, Jbig2Stream* stream,
                                          uint32_t count) {
  constexpr uint32_t kRunCodes = 35;
  int32_t run_lengths[kRunCodes];
  uint32_t run_codes[kRunCodes];
  for (uint32_t i = 0; i < kRunCodes; i++) {
    uint32_t length = 0;
    if (!ReadBits(stream, 4, &length)) return nullptr;
    run_lengths[i] = int32_t(length);
  }
  // This cannot fail, as the lengths come from 4-bit fields and are at most 15.
  Jbig2AssignPrefixCodes(run_lengths, kRunCodes, run_codes);
  uint64_t bytes = 0;
  // A count of 0 still allocates one entry, so null is returned only for failures. The limit is
  // checked for the larger 8-byte entries, which covers the two 4-byte arrays below as well.
  if (!MultiplyWithinLimit(count ? count : 1, sizeof(Jbig2SymbolCode), &bytes)) return nullptr;
  Jbig2SymbolCode* table = static_cast<Jbig2SymbolCode*>(allocator->Alloc(bytes));
  if (!table) return nullptr;
  int32_t* lengths =
      static_cast<int32_t*>(allocator->Alloc(size_t(count ? count : 1) * sizeof(int32_t)));
  uint32_t* codes =
      static_cast<uint32_t*>(allocator->Alloc(size_t(count ? count : 1) * sizeof(uint32_t)));
  auto fail = [&]() {
    allocator->Free(lengths);
    allocator->Free(codes);
    allocator->Free(table);
    return nullptr;
  };
  if (!lengths || !codes) return fail();
  uint32_t index = 0;
  while (index < count) {
    // Run-code lengths are at most 15 bits, so the search ends there.
    uint32_t code = 0;
    int32_t run = -1;
    // The code grows by a bit per round and is compared with the run codes of exactly that length.
    // Unused run codes have length 0 and so cannot match.
    for (int32_t length = 1; length <= 15 && run < 0; length++) {
      uint32_t bit = 0;
      if (!stream->ReadBit(&bit)) return fail();
      code = code << 1 | bit;
      for (uint32_t i = 0; i < kRunCodes; i++) {
        if (run_lengths[i] == length && run_codes[i] == code) {
          run = int32_t(i);
          break;
        }
      }
    }
    if (run < 0) return fail();
    // Run codes 0 to 31 are themselves the code length of the next symbol.
    if (run < 32) {
      lengths[index++] = run;
      continue;
    }
    uint32_t extra = 0;
    // Code 32 repeats the previous length 3 to 6 times, code 33 writes 3 to 10 zeros and code 34
    // writes 11 to 138 zeros. For example, code 34 with extra bits worth 5 gives 16 zeros.
    const int32_t extra_bits = run == 32 ? 2 : run == 33 ? 3 : 7;
    if (!ReadBits(stream, extra_bits, &extra)) return fail();
    const uint32_t repeat = extra + (run == 34 ? 11 : 3);
    // This must precede the read of lengths[index - 1], which would lie before the array.
    if (run == 32 && index == 0) return fail();
    // Compared with the room left, not as index + repeat; index is below count here, so the
    // subtraction cannot wrap.
    if (repeat > count - index) return fail();
    const int32_t repeated = run == 32 ? lengths[index - 1] : 0;
    for (uint32_t i = 0; i < repeat; i++) lengths[index++] = repeated;
  }
  // The lengths are at most 31 at this point, so the assignment succeeds. Symbols of length 0 get
  // no code and cannot be decoded.
  Jbig2AssignPrefixCodes(lengths, count, codes);
  for (uint32_t i = 0; i < count; i++) table[i] = {uint32_t(lengths[i]), codes[i]};
  allocator->Free(lengths);
  allocator->Free(codes);
  return table;
}

Jbig2SymbolIdCodes* Jbig2SymbolIdCodes::Create(Jbig2Allocator* allocator,
                                               const Jbig2SymbolCode* codes, uint32_t count) {
  constexpr int32_t kMax = Jbig2HuffmanTable::kMaxLength;
  Jbig2SymbolIdCodes* lookup = Jbig2New<Jbig2SymbolIdCodes>(allocator);
  if (!lookup) return nullptr;
  lookup->allocator = allocator;
  lookup->ids_by_length =
      static_cast<uint32_t*>(allocator->Alloc(size_t(count ? count : 1) * sizeof(uint32_t)));
  if (!lookup->ids_by_length) {
    Destroy(lookup);
    return nullptr;
  }
  // Lengths past kMax cannot come from a table; taken as no code.
  auto length_of = [&](uint32_t i) {
    return codes[i].length <= uint32_t(kMax) ? codes[i].length : 0;
  };
  uint32_t counts[kMax + 2] = {};
  for (uint32_t i = 0; i < count; i++) counts[length_of(i)]++;
  for (int32_t n = 0; n <= kMax; n++)
    lookup->length_start[n + 1] = lookup->length_start[n] + counts[n];
  uint32_t fill[kMax + 1];
  std::memcpy(fill, lookup->length_start, sizeof(fill));
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t n = length_of(i);
    // The slot is still at the start of its group only for the first ID of a length, whose code
    // becomes the base for the subtraction in Decode. This is right only when the codes of each
    // length rise by one in ID order, as Jbig2AssignPrefixCodes hands them out.
    if (n > 0 && fill[n] == lookup->length_start[n]) lookup->first_code[n] = codes[i].code;
    lookup->ids_by_length[fill[n]++] = i;
  }
  return lookup;
}

Jbig2SymbolIdCodes* Jbig2SymbolIdCodes::CreateUniform(Jbig2Allocator* allocator, uint32_t count,
                                                      uint8_t length) {
  Jbig2SymbolIdCodes* lookup = Jbig2New<Jbig2SymbolIdCodes>(allocator);
  if (!lookup) return nullptr;
  lookup->allocator = allocator;
  lookup->ids_by_length =
      static_cast<uint32_t*>(allocator->Alloc(size_t(count ? count : 1) * sizeof(uint32_t)));
  if (!lookup->ids_by_length || length > Jbig2HuffmanTable::kMaxLength) {
    Destroy(lookup);
    return nullptr;
  }
  // IDs map to themselves and first_code stays 0, so the bits read are the ID.
  for (uint32_t i = 0; i < count; i++) lookup->ids_by_length[i] = i;
  // Only the group of `length` is non-empty: its start stays 0 and every later bound is count.
  // With 5 IDs of 3 bits, 100 gives ID 4, while 110 is 6, past the group, and matches nothing.
  for (int32_t n = length + 1; n <= Jbig2HuffmanTable::kMaxLength + 1; n++)
    lookup->length_start[n] = count;
  return lookup;
}

void Jbig2SymbolIdCodes::Destroy(Jbig2SymbolIdCodes* lookup) {
  if (!lookup) return;
  lookup->allocator->Free(lookup->ids_by_length);
  Jbig2Delete(lookup->allocator, lookup);
}

int Jbig2SymbolIdCodes::Decode(Jbig2Stream* stream, uint32_t* id) const {
  uint64_t code = 0;
  for (int32_t length = 1; length <= Jbig2HuffmanTable::kMaxLength; length++) {
    uint32_t bit = 0;
    if (!stream->ReadBit(&bit)) return -1;
    code = code << 1 | bit;
    const uint32_t count = length_start[length + 1] - length_start[length];
    // The same range test as in Jbig2HuffmanTable::Decode, with the emptiness check first because
    // first_code means nothing for an unused length.
    if (count == 0 || code < first_code[length] || code - first_code[length] >= count) continue;
    *id = ids_by_length[length_start[length] + (code - first_code[length])];
    return 0;
  }
  return -1;
}
