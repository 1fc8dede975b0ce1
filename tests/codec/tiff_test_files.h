// TIFF files for the TIFF module's tests, written with libtiff, and what
// libtiff itself reads from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/tiff_module.h"
#include "codec/tiff_write_stream.h"
#include "tests/codec/codec_test_util.h"
#include "tests/support/temp_dir.h"

class FileRead;

namespace kqtest {

// One directory. Pixels are the samples as the file stores them: rows of
// whole bytes, plane after plane when planar.
struct TiffFrame {
  uint32_t width = 4;
  uint32_t height = 3;
  uint16_t samples = 3;
  uint16_t bits = 8;
  uint16_t photometric = 2;  // RGB
  uint16_t compression = 1;  // none
  uint16_t planar = 1;       // contiguous
  uint16_t orientation = 1;
  uint32_t rows_per_strip = 0;  // 0: libtiff's default
  uint32_t tile = 0;            // tile width and length; 0: strips
  std::vector<uint16_t> extra_samples;
  bool color_map = false;  // a fixed palette of 2^bits entries
  Bytes icc_profile;
  Bytes pixels;

  // A 37 × 23 frame of those samples, uncompressed, without pixels.
  static TiffFrame Of(uint16_t samples, uint16_t bits, uint16_t photometric);

  // Bytes of one row of one plane (or of all samples when contiguous).
  size_t RowBytes() const;
  // Fills `pixels` with seeded noise of the right size.
  TiffFrame& WithNoise(uint32_t seed);
};

// A TIFF file of the frames, one directory each ("w8": BigTIFF).
Bytes WriteTiff(const std::vector<TiffFrame>& frames, const char* mode = "w");

// What TIFFReadRGBAImageOriented (top-left) gives for a directory, as the
// module's bitmaps hold it: B, G, R, A. Empty when libtiff refuses.
Bytes LibtiffRgba(const Bytes& file, int directory);

// A classic little-endian TIFF with one directory right after the header,
// whose entries hold one value of up to four bytes each, followed by `data`
// at CraftedDataOffset. Entries must come in tag order.
struct IfdEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG
  uint32_t count;
  uint32_t value;
};
uint32_t CraftedDataOffset(size_t entry_count);
Bytes CraftedTiff(const std::vector<IfdEntry>& entries, const Bytes& data,
                  uint32_t next_directory = 0);

// A whole file's bytes (empty when it cannot be read), and bytes written
// as a file.
Bytes ReadFileAsBytes(const std::string& path);
void WriteFileFromBytes(const std::string& path, const Bytes& bytes);

// A file system path for bytes, kept while the object lives.
class TempTiffFile {
 public:
  explicit TempTiffFile(const Bytes& bytes);
  TempTiffFile(const TempTiffFile&) = delete;
  TempTiffFile& operator=(const TempTiffFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// A file in memory, open in a TIFF module of its own while the object
// lives; `context` is null when the module refuses the file.
class OpenedTiff {
 public:
  explicit OpenedTiff(const Bytes& file);
  ~OpenedTiff();
  OpenedTiff(const OpenedTiff&) = delete;
  OpenedTiff& operator=(const OpenedTiff&) = delete;

  // Selects the frame; false when the module cannot.
  bool Select(int frame, int* width, int* height, int* n_comps = nullptr);

  TiffModule module;
  TiffContext* context = nullptr;

 private:
  FileRead* read_;
};

// What the module makes of a file: whether it opened, its frame count, and
// each frame's size and pixels (B, G, R, A; empty when it did not decode).
struct ModuleDecoded {
  bool opened = false;
  int frame_count = 0;
  struct Frame {
    int width = 0;
    int height = 0;
    int n_comps = 0;
    Bytes pixels;
  };
  std::vector<Frame> frames;
};

// Frames larger than `max_pixels` are selected but not decoded.
ModuleDecoded DecodeWithModule(const Bytes& file, uint64_t max_pixels = uint64_t(1) << 24);

// What the module makes of a file through 1-bit bitmaps: for each frame in
// order whether the module takes it as bilevel, and then the rows of its
// 1-bit bitmap, padding included (empty when it did not decode).
struct BilevelDecoded {
  bool opened = false;
  struct Frame {
    int width = 0;
    int height = 0;
    bool bilevel = false;
    Bytes rows;
  };
  std::vector<Frame> frames;
};

// Bilevel frames larger than `max_pixels` are selected but not decoded.
BilevelDecoded DecodeBilevelWithModule(const Bytes& file, uint64_t max_pixels = uint64_t(1) << 24);

// 1-bit rows of the default pitch as the 32-bit decode gives them: bit 1
// opaque white, bit 0 opaque black.
Bytes BilevelRowsAsBgra(const Bytes& rows, int width, int height);

// The module's write stream over memory.
class MemoryTiffStream : public TiffWriteStream {
 public:
  bool ReadBlock(void* buffer, uint32_t offset, uint32_t size) override;
  uint32_t GetSize() override { return uint32_t(bytes.size()); }
  bool WriteBlock(const void* data, uint32_t offset, uint32_t size) override;

  Bytes bytes;
  bool fail_writes = false;
};

}  // namespace kqtest
