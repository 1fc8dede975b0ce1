/*
 * Prepares an inline image for use as an ordinary stream: it writes the dictionary out in full,
 * works out how many bytes the samples need, and extracts the data. ExpandInlineImageAbbreviations
 * comes first, because the size and data functions look up full key names such as "Width" and
 * "Filter". The size from ExpectedInlineImageSize then bounds what ReadInlineImageData copies or
 * decodes. That function undoes one filter step, edits the dictionary to match and reports the
 * source bytes consumed, while FindInlineImageEnd searches for the closing "EI" independently.
 */
#include "pdf/page/inline_image_data.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/byte_string.h"
#include "base/codec_limits.h"
#include "base/pdf_char_class.h"
#include "base/stream_decoders.h"
#include "codec/jpeg_module.h"
#include "codec/scanline_decoder.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/stream_filters.h"

namespace {

struct Abbreviation {
  const char* full;
  const char* abbreviated;
};

// Keys and name values have separate tables because the short forms overlap: "I" is Interpolate as
// a key but Indexed as a value.
constexpr Abbreviation kKeyAbbreviations[] = {
    {"BitsPerComponent", "BPC"}, {"ColorSpace", "CS"}, {"Decode", "D"},
    {"DecodeParms", "DP"},       {"Filter", "F"},      {"Height", "H"},
    {"ImageMask", "IM"},         {"Interpolate", "I"}, {"Width", "W"},
};

constexpr Abbreviation kNameAbbreviations[] = {
    {"DeviceGray", "G"},       {"DeviceRGB", "RGB"},      {"DeviceCMYK", "CMYK"},
    {"Indexed", "I"},          {"ASCIIHexDecode", "AHx"}, {"ASCII85Decode", "A85"},
    {"LZWDecode", "LZW"},      {"FlateDecode", "Fl"},     {"RunLengthDecode", "RL"},
    {"CCITTFaxDecode", "CCF"}, {"DCTDecode", "DCT"},
};

// Matches whole words against the short forms, so a name already in full gives null and callers
// leave it as it is.
template <size_t N>
const char* FullFormOf(const Abbreviation (&table)[N], ByteStringView word) {
  for (const Abbreviation& entry : table) {
    if (word == entry.abbreviated) return entry.full;
  }
  return nullptr;
}

// Renames the keys first, then walks the values once. Names are collected for later replacement,
// while nested containers are expanded on the spot.
void ExpandDictionary(PdfDictionary* dict) {
  for (const Abbreviation& entry : kKeyAbbreviations) {
    if (dict->KeyExist(entry.abbreviated)) dict->ReplaceKey(entry.abbreviated, entry.full);
  }
  // Values are replaced after the walk, which must not see the map change.
  std::vector<std::pair<ByteString, const char*>,
              ManagedAllocator<std::pair<ByteString, const char*>>>
      renamed;
  int32_t position = dict->GetStartPosition();
  while (position) {
    ByteString key;
    PdfObject* value = dict->GetNextElement(position, key);
    if (!value) continue;
    const char* full =
        value->type() == kPdfName ? FullFormOf(kNameAbbreviations, value->GetString()) : nullptr;
    if (full) {
      renamed.emplace_back(key, full);
    } else {
      // Recursing during the walk is fine, as it changes the nested object and not this
      // dictionary's map. A value that is no container is left alone.
      ExpandInlineImageAbbreviations(value);
    }
  }
  // An abbreviation left would make the image's filter or space unknown.
  for (const auto& entry : renamed) {
    if (!dict->SetAtName(entry.first, ByteString(entry.second))) {
      FatalOutOfMemory("inline image name");
    }
  }
}

// Replaces names at their own index, so order and count stay: [/AHx /Fl] becomes [/ASCIIHexDecode
// /FlateDecode].
void ExpandArray(PdfArray* array) {
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    PdfObject* element = array->GetElement(i);
    if (!element) continue;
    const char* full = element->type() == kPdfName
                           ? FullFormOf(kNameAbbreviations, element->GetString())
                           : nullptr;
    if (full) {
      // An empty slot would leave the image's filter chain short of a step.
      auto* name = new PdfName(ByteString(full));
      if (!name) FatalOutOfMemory("inline image name");
      array->SetAt(i, name);
    } else {
      ExpandInlineImageAbbreviations(element);
    }
  }
}

// The filter's name in full ("Fl" and "FlateDecode" alike).
ByteString FullFilterName(const ByteString& name) {
  const char* full = FullFormOf(kNameAbbreviations, name);
  return full ? ByteString(full) : name;
}

// A decoder that gives whole-buffer output: the source bytes used, or -1.
int32_t DecodeWhole(const ByteString& filter, const uint8_t* source, uint32_t size,
                    const PdfDictionary* params, uint8_t** out, uint32_t* out_size) {
  if (filter == "ASCIIHexDecode") return DecodeAsciiHex(source, size, out, out_size);
  if (filter == "ASCII85Decode") return DecodeAscii85(source, size, out, out_size);
  if (filter == "RunLengthDecode") return DecodeRunLength(source, size, out, out_size);
  if (filter == "FlateDecode" || filter == "LZWDecode") {
    return DecodeFlateOrLzw(filter == "LZWDecode", source, size, params, 0, out, out_size);
  }
  // No whole-buffer decoder has this name. The outputs are untouched, and the caller treats any
  // negative result as a refusal.
  return -2;
}

// Rows of a fax or JPEG decoder, up to `limit` bytes; the source bytes used,
// or -1 when no decoder is made.
int32_t DecodeRows(ScanlineDecoder* decoder, uint32_t limit, uint8_t** out, uint32_t* out_size) {
  // This function owns the decoder and deletes it on every path past this check.
  if (!decoder) return -1;
  uint64_t row_bytes = 0;
  // A zero row size must be refused here, because it is the divisor below.
  if (!PackedRowBytes(decoder->GetWidth(), decoder->CountComps(), decoder->GetBPC(), &row_bytes) ||
      row_bytes == 0) {
    delete decoder;
    return -1;
  }
  // Rounds up so that a partly needed last row is still read: a limit of 1000 with rows of 300
  // bytes gives 4 rows, and the fourth supplies 100 bytes.
  const uint64_t rows =
      std::min<uint64_t>(decoder->GetHeight(), (limit + row_bytes - 1) / row_bytes);
  const uint32_t total = static_cast<uint32_t>(std::min<uint64_t>(rows * row_bytes, limit));
  // The buffer grows with the rows the data really holds: a damaged height
  // must not reserve gigabytes for a few rows.
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t filled = 0;
  for (uint64_t row = 0; row < rows && filled < total; ++row) {
    const uint8_t* line = decoder->GetScanline(static_cast<int32_t>(row));
    // A row that cannot be decoded ends the image early; the rows before it are kept.
    if (!line) break;
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(row_bytes, total - filled));
    // Capacity at least doubles but stops at the total: for 300-byte rows and a total of 1000 it
    // goes 300, 600, 1000.
    if (take > capacity - filled) {
      const uint32_t grown = static_cast<uint32_t>(std::min<uint64_t>(
          total, std::max<uint64_t>(uint64_t{capacity} * 2, uint64_t{filled} + take)));
      auto* larger = static_cast<uint8_t*>(MemReallocEx(buffer, grown, 0));
      // When growth fails, buffer still points to the earlier rows, which become the result.
      if (!larger) break;
      buffer = larger;
      capacity = grown;
    }
    std::memcpy(buffer + filled, line, take);
    filled += take;
  }
  // The offset has to be read before the decoder is deleted.
  const int32_t used = decoder->GetSrcOffset();
  delete decoder;
  if (filled == 0) {
    MemFree(buffer);
    return -1;
  }
  *out = buffer;
  *out_size = filled;
  return used;
}

ScanlineDecoder* CreateJpegDecoder(const uint8_t* source, uint32_t size, const PdfDictionary* dict,
                                   int components, const PdfDictionary* params) {
  ModuleManager* modules = ModuleManager::Get();
  JpegModule* jpeg = modules ? modules->GetJpegModule() : nullptr;
  // A null decoder makes DecodeRows return -1, so the image is refused as if its data were bad.
  if (!jpeg) return nullptr;
  const int transform = params ? params->GetIntegerWithDefault("ColorTransform", 1) : 1;
  return jpeg->CreateDecoder(source, size, dict->GetInteger("Width"), dict->GetInteger("Height"),
                             components, transform);
}

// Removes the first filter step and its parameters.
void RemoveFirstFilter(PdfDictionary* dict) {
  PdfArray* filters = dict->GetArray("Filter");
  if (!filters) {
    dict->RemoveAt("Filter");
    dict->RemoveAt("DecodeParms");
    return;
  }
  // Parameters pair with filters by index, so both arrays lose their first element together.
  filters->RemoveAt(0);
  if (PdfArray* params = dict->GetArray("DecodeParms")) {
    if (params->GetCount()) params->RemoveAt(0);
  }
  // An empty array must go as well: ReadInlineImageData takes data as unfiltered only when the
  // "Filter" key is absent.
  if (filters->GetCount() == 0) {
    dict->RemoveAt("Filter");
    dict->RemoveAt("DecodeParms");
  }
}

bool IsWhiteSpace(uint8_t byte) { return GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace; }

}  // namespace

void ExpandInlineImageAbbreviations(PdfObject* object) {
  if (!object) return;
  if (PdfDictionary* dict = object->AsDictionary()) ExpandDictionary(dict);
  if (PdfArray* array = object->AsArray()) ExpandArray(array);
}

uint32_t ExpectedInlineImageSize(const PdfDictionary* dict, int components) {
  const int64_t width = dict->GetInteger("Width");
  const int64_t height = dict->GetInteger("Height");
  // Without a colour space the stated BitsPerComponent is ignored.
  const int64_t bits = dict->KeyExist("ColorSpace") ? dict->GetInteger("BitsPerComponent") : 1;
  if (width <= 0 || height <= 0 || bits <= 0 || components <= 0) return 0;
  // For 10 by 4 pixels, 3 components and 8 bits, a row takes 30 bytes and the image 120. A product
  // beyond the limit yields the limit rather than 0, since 0 would make ReadInlineImageData refuse
  // filtered data.
  uint64_t row = 0, total = 0;
  if (!PackedRowBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(components),
                      static_cast<uint64_t>(bits), &row) ||
      !MultiplyWithinLimit(row, static_cast<uint64_t>(height), &total)) {
    return static_cast<uint32_t>(kMaxCodecBufferSize);
  }
  return static_cast<uint32_t>(total);
}

// With a filter, `out` and `dict` are changed only after decoding succeeds, so a refusal leaves
// both as they were.
bool ReadInlineImageData(const uint8_t* source, uint32_t size, PdfDictionary* dict, int components,
                         uint32_t expected, InlineImageData* out) {
  const PdfArray* filters = dict->GetArray("Filter");
  ByteString filter;
  const PdfDictionary* params = nullptr;
  bool last_filter = true;
  if (filters) {
    filter = filters->GetString(0);
    const PdfArray* param_array = dict->GetArray("DecodeParms");
    params = param_array ? param_array->GetDict(0) : nullptr;
    last_filter = filters->GetCount() <= 1;
  } else {
    filter = dict->GetString("Filter");
    params = dict->GetDict("DecodeParms");
  }
  if (filter.IsEmpty() && !dict->KeyExist("Filter")) {
    // Unfiltered data that is too short gives a smaller result, not a failure. An expected size of
    // 0 succeeds with no bytes.
    out->size = std::min(expected, size);
    out->consumed = out->size;
    out->bytes = out->size ? static_cast<uint8_t*>(MemAlloc(out->size)) : nullptr;
    if (out->size && !out->bytes) return false;
    if (out->size) std::memcpy(out->bytes, source, out->size);
    return true;
  }
  // Lets the comparisons below work for short names too.
  filter = FullFilterName(filter);
  if (last_filter && expected == 0) return false;
  uint8_t* decoded = nullptr;
  uint32_t decoded_size = 0;
  int32_t used = -1;
  // The expected size describes final samples. When more filters follow, this step's output is
  // still encoded and may have another length, so just the codec limit applies.
  const uint32_t limit = last_filter ? expected : static_cast<uint32_t>(kMaxCodecBufferSize);
  if (filter == "CCITTFaxDecode") {
    used = DecodeRows(CreateFaxDecoder(source, size, dict->GetInteger("Width"),
                                       dict->GetInteger("Height"), params),
                      limit, &decoded, &decoded_size);
  } else if (filter == "DCTDecode") {
    used = DecodeRows(CreateJpegDecoder(source, size, dict, components, params), limit, &decoded,
                      &decoded_size);
  } else {
    used = DecodeWhole(filter, source, size, params, &decoded, &decoded_size);
    // Samples past the image's size belong to no pixel.
    if (used >= 0 && decoded_size > limit) decoded_size = limit;
  }
  if (used < 0 || decoded_size == 0) {
    MemFree(decoded);
    return false;
  }
  out->bytes = decoded;
  out->size = decoded_size;
  // Keeps the caller from stepping past the source if a decoder reports more than it was given.
  out->consumed = std::min(static_cast<uint32_t>(used), size);
  // The bytes are now one step further decoded, so the dictionary must no longer name that step.
  RemoveFirstFilter(dict);
  return true;
}

// In "ab EI Q" searched from 0, the match is at 3 and the result is 5. An "EI" inside "xEIy" is
// passed over.
uint32_t FindInlineImageEnd(const uint8_t* data, uint32_t size, uint32_t from) {
  for (uint32_t i = from; i + 1 < size; ++i) {
    if (data[i] != 'E' || data[i + 1] != 'I') continue;
    // At `from` itself no white space is required, since the data may end exactly there.
    if (i > from && !IsWhiteSpace(data[i - 1])) continue;
    if (i + 2 < size && !IsWhiteSpace(data[i + 2]) &&
        GetPdfCharClass(data[i + 2]) != PdfCharClass::kDelimiter) {
      continue;
    }
    return i + 2;
  }
  return size;
}
