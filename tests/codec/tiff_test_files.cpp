/*
 * Writes TIFF fixtures and decodes them, both through the module and through libtiff, so that
 * tests can compare the two. A TiffFrame describes one directory; WriteTiff turns a list of them
 * into file bytes by way of a temporary file, setting the tags first and then the strips or tiles.
 * CraftedTiff instead lays out a small file byte by byte, for directories that libtiff would not
 * write. The decode helpers open the bytes, select each frame, allocate a bitmap and copy out its
 * pixels; a frame that fails keeps its place in the list with empty pixels. Layout fields must be
 * final before WithNoise sizes the pixels.
 */
#include "tests/codec/tiff_test_files.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "base/pdf_memory_file_read.h"
#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"

namespace kqtest {
namespace {

// Throws, so a fixture that cannot be written ends the test at once and is not mistaken for a
// decoder failure.
void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("libtiff could not ") + what);
}

// The order matters: the JPEG quality tag exists only once that compression is set, and the
// default strip size is worked out from the dimensions and sample layout.
void SetTags(TIFF* tiff, const TiffFrame& frame) {
  Require(TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, frame.width) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, frame.height) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, frame.samples) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, frame.bits) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, frame.photometric) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, frame.compression) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, frame.planar) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, frame.orientation),
          "set the basic tags");
  if (frame.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
  if (!frame.extra_samples.empty()) {
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(frame.extra_samples.size()),
                 frame.extra_samples.data());
  }
  if (frame.color_map) {
    // One entry for each sample value, 256 for 8 bits.
    const size_t entries = size_t(1) << frame.bits;
    std::vector<uint16_t> red(entries), green(entries), blue(entries);
    for (size_t i = 0; i < entries; ++i) {
      // The products wrap at 16 bits, which scatters the values: entry 2 gets 81006 - 65536 =
      // 15470. Green falls evenly from 65535 to 0 over 256 entries. The three curves differ, so
      // swapped channels would show.
      red[i] = uint16_t(i * 40503u);
      green[i] = uint16_t(65535 - i * 257);
      blue[i] = uint16_t(i * 1000u);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  if (!frame.icc_profile.empty()) {
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(frame.icc_profile.size()),
                 frame.icc_profile.data());
  }
  // Sets the tags of tiles or of strips, never both, matching the writer that WriteTiff picks by
  // the same field.
  if (frame.tile) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, frame.tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, frame.tile);
  } else {
    // Zero rows per strip means that libtiff chooses.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 frame.rows_per_strip ? frame.rows_per_strip : TIFFDefaultStripSize(tiff, 0));
  }
}

int PlaneCount(const TiffFrame& frame) {
  return frame.planar == PLANARCONFIG_SEPARATE ? frame.samples : 1;
}

// Expects pixels to hold whole rows, plane after plane, each RowBytes long.
void WriteStrips(TIFF* tiff, const TiffFrame& frame) {
  const size_t row_bytes = frame.RowBytes();
  // libtiff takes a buffer it may change while encoding, so each row is copied out of the const
  // frame first.
  Bytes row(row_bytes);
  for (int plane = 0; plane < PlaneCount(frame); ++plane) {
    for (uint32_t y = 0; y < frame.height; ++y) {
      // Row 3 of plane 2 in a frame 23 rows high is row 2 × 23 + 3 = 49 of the buffer. Contiguous
      // frames have just plane 0.
      std::memcpy(row.data(), &frame.pixels[(plane * frame.height + y) * row_bytes], row_bytes);
      Require(TIFFWriteScanline(tiff, row.data(), y, uint16_t(plane)) >= 0, "write a row");
    }
  }
}

// Tiles are used with whole-byte samples only.
void WriteTiles(TIFF* tiff, const TiffFrame& frame) {
  const size_t row_bytes = frame.RowBytes();
  // The bytes of one pixel within one plane: 148 / 37 = 4 for contiguous 8-bit CMYK, and 1 when it
  // is planar.
  const size_t pixel_bytes = row_bytes / frame.width;
  Bytes tile(size_t(frame.tile) * frame.tile * pixel_bytes);
  for (int plane = 0; plane < PlaneCount(frame); ++plane) {
    for (uint32_t top = 0; top < frame.height; top += frame.tile) {
      for (uint32_t left = 0; left < frame.width; left += frame.tile) {
        // Edge tiles are partly outside the frame. Clearing keeps the previous tile's pixels out
        // of that padding.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = top; y < std::min(top + frame.tile, frame.height); ++y) {
          // For a width of 37 and tiles of 16, the tile at left = 32 has 5 real columns. Likewise
          // the tile row at top = 16 has 7 real rows out of a height of 23.
          const uint32_t columns = std::min(frame.tile, frame.width - left);
          // Rows in the tile are spaced by the full tile width, even where fewer columns are
          // copied.
          std::memcpy(&tile[(y - top) * frame.tile * pixel_bytes],
                      &frame.pixels[(plane * frame.height + y) * row_bytes + left * pixel_bytes],
                      columns * pixel_bytes);
        }
        Require(TIFFWriteTile(tiff, tile.data(), left, top, 0, uint16_t(plane)) >= 0,
                "write a tile");
      }
    }
  }
}

}  // namespace

// 37 × 23 is a multiple of neither 8 nor 16, so 1-bit rows end inside a byte and 16 × 16 tiles
// overhang both edges.
TiffFrame TiffFrame::Of(uint16_t samples, uint16_t bits, uint16_t photometric) {
  TiffFrame frame;
  frame.width = 37;
  frame.height = 23;
  frame.samples = samples;
  frame.bits = bits;
  frame.photometric = photometric;
  return frame;
}

// Length of a row within one plane, rounded up to whole bytes: 37 pixels take 111 bytes as 8-bit
// RGB and (37 + 7) / 8 = 5 bytes as 1-bit samples.
size_t TiffFrame::RowBytes() const {
  const size_t samples_per_row = size_t(width) * (planar == PLANARCONFIG_SEPARATE ? 1 : samples);
  return (samples_per_row * bits + 7) / 8;
}

// Replaces any pixels already there. Changing samples, bits, size or planes afterwards can leave
// the buffer with the wrong length for the writers.
TiffFrame& TiffFrame::WithNoise(uint32_t seed) {
  pixels = RandomBytes(RowBytes() * height * PlaneCount(*this), seed);
  return *this;
}

Bytes WriteTiff(const std::vector<TiffFrame>& frames, const char* mode) {
  TempDir dir;
  const std::string path = dir.Join("fixture.tif");
  TIFF* tiff = TIFFOpen(path.c_str(), mode);
  Require(tiff != nullptr, "create a file");
  for (const TiffFrame& frame : frames) {
    SetTags(tiff, frame);
    if (frame.tile) {
      WriteTiles(tiff, frame);
    } else {
      WriteStrips(tiff, frame);
    }
    // Ends this frame and starts an empty directory, so the next frame's tags begin afresh.
    Require(TIFFWriteDirectory(tiff), "write a directory");
  }
  // Closing flushes what libtiff still holds, so it must come before the file is read back.
  TIFFClose(tiff);
  return ReadFileAsBytes(path);
}

// Gives tight B, G, R, A rows from the top left, or an empty result if the file, the directory or
// the decode fails.
Bytes LibtiffRgba(const Bytes& file, int directory) {
  TempTiffFile temp(file);
  TIFF* tiff = TIFFOpen(temp.path().c_str(), "r");
  if (!tiff) return {};
  Bytes pixels;
  uint32_t width = 0, height = 0;
  if (TIFFSetDirectory(tiff, tdir_t(directory)) && TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    pixels.resize(size_t(width) * height * 4);
    // The final 1 makes libtiff stop at the first error, so a damaged frame counts as a failure
    // and not as a partial image.
    if (TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(pixels.data()),
                                  ORIENTATION_TOPLEFT, 1)) {
      // libtiff packs red into the low byte of each word, which a little-endian host stores as R,
      // G, B, A. Swapping the first and third bytes gives the bitmap's order.
      for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    } else {
      pixels.clear();
    }
  }
  TIFFClose(tiff);
  return pixels;
}

// Header, entry count, 12 bytes per entry and the next-directory offset: 122 for nine entries, 134
// for ten. CraftedTiff appends its data at exactly this place.
uint32_t CraftedDataOffset(size_t entry_count) { return uint32_t(8 + 2 + 12 * entry_count + 4); }

// Writes the entries as given, without checking or sorting them, so a test can state values that
// contradict the data.
Bytes CraftedTiff(const std::vector<IfdEntry>& entries, const Bytes& data,
                  uint32_t next_directory) {
  // Little-endian mark, the number 42 and a first directory at offset 8, right behind this header.
  // Passing 8 as next_directory therefore makes a loop.
  Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&file](uint32_t value, int bytes) {
    // Low byte first, so 256 in two bytes becomes 0, 1.
    for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(value >> (8 * i)));
  };
  put(uint32_t(entries.size()), 2);
  for (const IfdEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.type, 2);
    put(entry.count, 4);
    put(entry.value, 4);  // a SHORT sits in the low half, as little-endian wants
  }
  put(next_directory, 4);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// A file that cannot be opened gives an empty result.
Bytes ReadFileAsBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileFromBytes(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file can be read straight away.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The path is built from dir_, which must therefore be initialised before path_.
TempTiffFile::TempTiffFile(const Bytes& bytes) : path_(dir_.Join("file.tif")) {
  WriteFileFromBytes(path_, bytes);
}

OpenedTiff::OpenedTiff(const Bytes& file)
    : read_(new PdfMemoryFileRead(file.data(), uint32_t(file.size()))) {
  // Null when the module refuses the file. Select checks for that; code that uses the context
  // directly must do so itself.
  context = module.CreateDecoder(read_);
}

OpenedTiff::~OpenedTiff() {
  // The context goes first, as it was created over the reader released next.
  module.DestroyDecoder(context);
  read_->Release();
}

// Also makes the frame the current one, which Decode and IsBilevelFrame then work on. Callers that
// do not need the component count may pass null, and a local takes its place.
bool OpenedTiff::Select(int frame, int* width, int* height, int* n_comps) {
  int components = 0;
  return context &&
         module.LoadFrameInfo(context, frame, width, height, n_comps ? n_comps : &components);
}

ModuleDecoded DecodeWithModule(const Bytes& file, uint64_t max_pixels) {
  ModuleDecoded result;
  OpenedTiff tiff(file);
  result.opened = tiff.context != nullptr;
  if (!result.opened) return result;
  // Stays 0 if the module cannot count the frames, so an opened file may end with no frames.
  uint16_t count = 0;
  tiff.module.GetFrameCount(tiff.context, &count);
  result.frame_count = count;
  for (int i = 0; i < count; ++i) {
    ModuleDecoded::Frame frame;
    // The limit is tested in 64 bits before anything is allocated, so a directory claiming 2^31 -
    // 1 pixels each way costs no memory here.
    if (tiff.Select(i, &frame.width, &frame.height, &frame.n_comps) &&
        uint64_t(frame.width) * uint64_t(frame.height) <= max_pixels) {
      RasterBitmap bitmap;
      if (bitmap.Allocate(frame.width, frame.height, kFormatArgb32) &&
          tiff.module.Decode(tiff.context, &bitmap)) {
        const uint8_t* pixels = bitmap.BufferPointer();
        // Assumes rows without padding, four bytes per pixel, which is the layout that Decode
        // accepts for 32-bit bitmaps.
        frame.pixels.assign(pixels, pixels + size_t(frame.width) * frame.height * 4);
      }
    }
    // Added even after a failure, so a frame's index in the list is its index in the file.
    result.frames.push_back(std::move(frame));
  }
  return result;
}

BilevelDecoded DecodeBilevelWithModule(const Bytes& file, uint64_t max_pixels) {
  BilevelDecoded result;
  OpenedTiff tiff(file);
  result.opened = tiff.context != nullptr;
  if (!result.opened) return result;
  uint16_t count = 0;
  tiff.module.GetFrameCount(tiff.context, &count);
  for (int i = 0; i < count; ++i) {
    BilevelDecoded::Frame frame;
    if (tiff.Select(i, &frame.width, &frame.height)) {
      // Asked after Select, as the answer is about the current frame. Frames that are not bilevel
      // are listed without a decode.
      frame.bilevel = tiff.module.IsBilevelFrame(tiff.context) == 1;
      RasterBitmap bitmap;
      if (frame.bilevel && uint64_t(frame.width) * uint64_t(frame.height) <= max_pixels &&
          bitmap.AllocateUncleared(frame.width, frame.height, kFormatBilevel) &&
          tiff.module.Decode(tiff.context, &bitmap)) {
        const uint8_t* rows = bitmap.BufferPointer();
        // Copies whole rows at the bitmap's pitch, so padding bytes at the row ends are included.
        frame.rows.assign(rows, rows + size_t(bitmap.GetPitch()) * frame.height);
      }
    }
    result.frames.push_back(std::move(frame));
  }
  return result;
}

Bytes BilevelRowsAsBgra(const Bytes& rows, int width, int height) {
  // The rows must have been stored with this default pitch, or the rows after the first would be
  // read from the wrong place.
  const size_t pitch = size_t(DefaultPitch(1, width));
  Bytes pixels;
  pixels.reserve(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5. A set
      // bit is white.
      const bool white = (rows[pitch * y + x / 8] >> (7 - x % 8)) & 1;
      const uint8_t value = white ? 0xFF : 0x00;
      pixels.insert(pixels.end(), {value, value, value, 0xFF});
    }
  }
  return pixels;
}

bool MemoryTiffStream::ReadBlock(void* buffer, uint32_t offset, uint32_t size) {
  // The sum is taken in 64 bits. In 32 bits, offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and
  // pass the test. A read that does not fit whole copies nothing.
  if (uint64_t(offset) + size > bytes.size()) return false;
  std::memcpy(buffer, bytes.data() + offset, size);
  return true;
}

bool MemoryTiffStream::WriteBlock(const void* data, uint32_t offset, uint32_t size) {
  // Lets a test make writes fail. The stored bytes stay as they were.
  if (fail_writes) return false;
  // Grows the stream just far enough and fills a gap with zeros: writing 4 bytes at 20 into a
  // stream of 10 gives 24, with bytes 10 to 19 zero. A write inside the stream never shortens it.
  if (uint64_t(offset) + size > bytes.size()) bytes.resize(size_t(offset) + size);
  std::memcpy(bytes.data() + offset, data, size);
  return true;
}

}  // namespace kqtest
