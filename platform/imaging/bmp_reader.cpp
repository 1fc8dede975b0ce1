// Device-independent bitmap files: core (12-byte), info (40), V2/V3 (52,
// 56), V4 (108) and V5 (124) headers; 1, 4, 8, 16, 24 and 32 bits per
// pixel; uncompressed, RLE4, RLE8 and bit fields; rows bottom-up or top-down.
#include <algorithm>
#include <cstring>

#include "platform/core/byte_order.h"
#include "platform/gdi/bitmap_info.h"
#include "platform/imaging/image_layout.h"

namespace kq {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kLargestHeaderSize = 124;

// One colour channel under a bit-field mask, widened to 8 bits by repeating
// its bits, so that the largest value becomes 255.
class MaskChannel {
 public:
  MaskChannel() = default;
  explicit MaskChannel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = __builtin_ctz(mask);
    bits_ = std::min(32 - __builtin_clz(mask) - shift_, 32);
  }
  bool present() const { return mask_ != 0; }
  uint8_t Extract(uint32_t pixel) const {
    if (bits_ == 0) return 0;
    const uint32_t value = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return static_cast<uint8_t>(value >> (bits_ - 8));
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += bits_) wide = wide << bits_ | value;
    const int total = ((8 + bits_ - 1) / bits_) * bits_;
    return static_cast<uint8_t>(wide >> (total - 8));
  }

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
};

struct BmpHeader {
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t compression = BI_RGB;
  uint32_t colors_used = 0;
  MaskChannel red, green, blue, alpha;
};

bool IsKnownHeaderSize(uint32_t size) {
  return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 108 ||
         size == kLargestHeaderSize;
}

bool IsValidCoding(int bits, uint32_t compression) {
  switch (compression) {
    case BI_RGB:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8:
      return bits == 8;
    case BI_RLE4:
      return bits == 4;
    case BI_BITFIELDS:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// Reads the file header and the bitmap header, with bit-field masks that
// follow an info header; `*consumed` counts the bytes read.
GpStatus ReadHeaders(ImageInput& input, BmpHeader* header, uint64_t* consumed) {
  uint8_t bytes[kFileHeaderSize + kLargestHeaderSize + 12];
  const size_t got = input.Read(bytes, kFileHeaderSize + 4);
  if (got < 2 || bytes[0] != 'B' || bytes[1] != 'M') return GpStatus::UnknownImageFormat;
  if (got < kFileHeaderSize + 4) return GpStatus::InvalidParameter;
  header->data_offset = LoadLittleEndian32(bytes + 10);
  header->header_size = LoadLittleEndian32(bytes + kFileHeaderSize);
  if (!IsKnownHeaderSize(header->header_size)) return GpStatus::InvalidParameter;
  uint8_t* info = bytes + kFileHeaderSize;
  if (!input.ReadExactly(info + 4, header->header_size - 4)) return GpStatus::InvalidParameter;
  *consumed = kFileHeaderSize + header->header_size;

  int64_t height = 0;
  if (header->header_size == kCoreHeaderSize) {
    header->width = LoadLittleEndian16(info + 4);
    height = LoadLittleEndian16(info + 6);
    header->bits = LoadLittleEndian16(info + 10);
  } else {
    header->width = LoadLittleEndian32(info + 4);
    height = static_cast<int32_t>(LoadLittleEndian32(info + 8));
    header->bits = LoadLittleEndian16(info + 14);
    header->compression = LoadLittleEndian32(info + 16);
    header->colors_used = LoadLittleEndian32(info + 32);
  }
  if (static_cast<int32_t>(header->width) <= 0) return GpStatus::InvalidParameter;
  header->top_down = height < 0;
  header->height = static_cast<uint32_t>(height < 0 ? -height : height);
  if (!IsValidCoding(header->bits, header->compression)) return GpStatus::InvalidParameter;

  if (header->compression == BI_BITFIELDS) {
    // An info header is followed by three masks; later headers hold them.
    if (header->header_size == 40) {
      if (!input.ReadExactly(info + 40, 12)) return GpStatus::InvalidParameter;
      *consumed += 12;
    }
    header->red = MaskChannel(LoadLittleEndian32(info + 40));
    header->green = MaskChannel(LoadLittleEndian32(info + 44));
    header->blue = MaskChannel(LoadLittleEndian32(info + 48));
    if (header->header_size >= 56) header->alpha = MaskChannel(LoadLittleEndian32(info + 52));
  } else if (header->bits == 16) {
    header->red = MaskChannel(0x7C00);
    header->green = MaskChannel(0x03E0);
    header->blue = MaskChannel(0x001F);
  } else if (header->bits == 32) {
    header->red = MaskChannel(0xFF0000);
    header->green = MaskChannel(0xFF00);
    header->blue = MaskChannel(0xFF);
  }
  return CheckImageSize(header->width, header->height);
}

// Uncompressed rows are padded to 32 bits.
uint64_t FileRowBytes(const BmpHeader& header) {
  return (static_cast<uint64_t>(header.bits) * header.width + 31) / 32 * 4;
}

PixelFormat FormatOf(const BmpHeader& header) {
  if (header.bits == 1) return PixelFormat1bppIndexed;
  if (header.bits <= 8) return PixelFormat8bppIndexed;
  if (header.bits == 32 && header.alpha.present()) return PixelFormat32bppARGB;
  return PixelFormat24bppRGB;
}

// The colour table between the headers and the pixels: at most 2 to the
// depth entries, and only those that end before the pixels begin.
GpStatus ReadPalette(ImageInput& input, const BmpHeader& header, uint64_t* consumed,
                     std::vector<ARGB>* palette) {
  if (header.bits > 8) return GpStatus::Ok;
  const size_t entry_size = header.header_size == kCoreHeaderSize ? 3 : 4;
  uint64_t count = header.colors_used == 0 ? 1u << header.bits : header.colors_used;
  count = std::min<uint64_t>(count, 1u << header.bits);
  if (header.data_offset > *consumed) {
    count = std::min<uint64_t>(count, (header.data_offset - *consumed) / entry_size);
  }
  uint8_t table[256 * 4];
  if (!input.ReadExactly(table, count * entry_size)) return GpStatus::InvalidParameter;
  *consumed += count * entry_size;
  palette->resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = table + i * entry_size;
    (*palette)[i] = 0xFF000000u | entry[2] << 16 | entry[1] << 8 | entry[0];
  }
  return GpStatus::Ok;
}

// Buffered bytes of the compressed pixels, so that RLE codes are not read
// one call at a time.
class ByteFeed {
 public:
  explicit ByteFeed(ImageInput& input) : input_(input) {}
  bool Next(uint8_t* byte) {
    if (position_ == length_) {
      length_ = input_.Read(buffer_, sizeof buffer_);
      position_ = 0;
      if (length_ == 0) return false;
    }
    *byte = buffer_[position_++];
    return true;
  }

 private:
  ImageInput& input_;
  uint8_t buffer_[16384];
  size_t position_ = 0;
  size_t length_ = 0;
};

// RLE8 and RLE4 into 8-bit rows (cleared first). Pixels past a row or past
// the last row are dropped; the image ends at its end code or last row.
GpStatus DecodeRunLengths(ImageInput& input, const BmpHeader& header, const PixelRows& rows) {
  for (uint32_t y = 0; y < header.height; ++y) std::memset(rows.Row(y), 0, header.width);
  const bool four_bits = header.compression == BI_RLE4;
  ByteFeed feed(input);
  uint64_t x = 0;
  uint64_t line = 0;  // in file order
  auto put = [&](uint8_t index) {
    if (x < header.width && line < header.height) {
      const uint64_t y = header.top_down ? line : header.height - 1 - line;
      rows.Row(static_cast<uint32_t>(y))[x] = index;
    }
    ++x;
  };
  uint8_t code[2];
  while (line < header.height) {
    if (!feed.Next(&code[0]) || !feed.Next(&code[1])) return GpStatus::InvalidParameter;
    if (code[0] > 0) {
      for (uint32_t i = 0; i < code[0]; ++i) {
        put(four_bits ? (i % 2 == 0 ? code[1] >> 4 : code[1] & 0xF) : code[1]);
      }
    } else if (code[1] == 0) {
      x = 0;
      ++line;
    } else if (code[1] == 1) {
      break;
    } else if (code[1] == 2) {
      uint8_t delta[2];
      if (!feed.Next(&delta[0]) || !feed.Next(&delta[1])) return GpStatus::InvalidParameter;
      x += delta[0];
      line += delta[1];
    } else {
      const uint32_t count = code[1];
      const uint32_t data_bytes = four_bits ? (count + 1) / 2 : count;
      uint8_t value = 0;
      for (uint32_t i = 0; i < count; ++i) {
        if ((four_bits ? i % 2 == 0 : true) && !feed.Next(&value)) {
          return GpStatus::InvalidParameter;
        }
        put(four_bits ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
      }
      // Absolute runs are padded to a 16-bit boundary.
      if (data_bytes % 2 == 1 && !feed.Next(&value)) return GpStatus::InvalidParameter;
    }
  }
  return GpStatus::Ok;
}

// One uncompressed file row into the layout's format.
void ConvertFileRow(const BmpHeader& header, const uint8_t* file_row, uint8_t* row) {
  switch (header.bits) {
    case 4:
      for (uint32_t x = 0; x < header.width; ++x) {
        row[x] = x % 2 == 0 ? file_row[x / 2] >> 4 : file_row[x / 2] & 0xF;
      }
      break;
    case 16:
    case 32: {
      // 16-bit pixels with an alpha mask still decode without alpha.
      const bool alpha = FormatOf(header) == PixelFormat32bppARGB;
      for (uint32_t x = 0; x < header.width; ++x) {
        const uint32_t pixel = header.bits == 16 ? LoadLittleEndian16(file_row + 2 * x)
                                                 : LoadLittleEndian32(file_row + 4 * x);
        uint8_t* out = row + (alpha ? 4 : 3) * static_cast<size_t>(x);
        out[0] = header.blue.Extract(pixel);
        out[1] = header.green.Extract(pixel);
        out[2] = header.red.Extract(pixel);
        if (alpha) out[3] = header.alpha.Extract(pixel);
      }
      break;
    }
    default:  // 1, 8 and 24 bits are stored as the layout stores them
      std::memcpy(row, file_row, PaddedRowBytes(FormatOf(header), header.width));
      break;
  }
}

GpStatus DecodeRows(ImageInput& input, const BmpHeader& header, const PixelRows& rows) {
  const size_t file_row_bytes = FileRowBytes(header);
  const bool same_bytes = header.bits == 1 || header.bits == 8 || header.bits == 24;
  std::vector<uint8_t> file_row(same_bytes ? 0 : file_row_bytes);
  for (uint32_t line = 0; line < header.height; ++line) {
    uint8_t* row = rows.Row(header.top_down ? line : header.height - 1 - line);
    uint8_t* target = same_bytes ? row : file_row.data();
    if (!input.ReadExactly(target, file_row_bytes)) return GpStatus::InvalidParameter;
    if (!same_bytes) ConvertFileRow(header, target, row);
  }
  return GpStatus::Ok;
}

}  // namespace

GpStatus ReadBmpImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows) {
  BmpHeader header;
  uint64_t consumed = 0;
  GpStatus status = ReadHeaders(input, &header, &consumed);
  if (status != GpStatus::Ok) return status;
  ImageLayout found;
  found.width = header.width;
  found.height = header.height;
  found.format = FormatOf(header);
  status = ReadPalette(input, header, &consumed, &found.palette);
  if (status != GpStatus::Ok) return status;
  if (!rows) {
    // Uncompressed rows that the file cannot hold are refused before
    // anyone allocates room for them.
    const uint64_t size = input.Size();
    if (size != 0 && header.compression != BI_RLE8 && header.compression != BI_RLE4 &&
        std::max<uint64_t>(header.data_offset, consumed) + FileRowBytes(header) * header.height >
            size) {
      return GpStatus::InvalidParameter;
    }
    *layout = std::move(found);
    return GpStatus::Ok;
  }
  if (!SameLayout(*layout, found)) return GpStatus::InvalidParameter;
  // Pixels that claim to start inside the headers start after them.
  if (header.data_offset > consumed && !input.Skip(header.data_offset - consumed)) {
    return GpStatus::InvalidParameter;
  }
  return header.compression == BI_RLE8 || header.compression == BI_RLE4
             ? DecodeRunLengths(input, header, *rows)
             : DecodeRows(input, header, *rows);
}

}  // namespace kq
