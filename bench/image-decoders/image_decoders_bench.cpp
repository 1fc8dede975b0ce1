// Decodes one PNG, BMP or GIF file with the codec modules and writes its
// pixels as a binary PPM, as netpbm's pngtopnm, bmptopnm and giftopnm do:
//   image_decoders_bench png|bmp|gif FILE OUT.ppm
// PNG rows come through PngDecoder::GetRow; BMP and GIF files are fed to
// their modules 64 KiB at a time. Exits 1 with a message on any failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_string.h"
#include "codec/bmp_module.h"
#include "codec/gif_module.h"
#include "codec/png_decoder.h"
#include "codec/png_module.h"

namespace {

constexpr size_t kPiece = 64 * 1024;
// Room for what a decoder leaves unread (a GIF sub-block, a BMP row tail)
// beside the next piece, so that the window is allocated once.
constexpr size_t kLeftoverRoom = 32 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "image_decoders_bench: %s\n", what.c_str());
  std::exit(1);
}

// Rows go straight to their place in the file, in whatever order they
// come, so that no whole image is held.
class PpmWriter {
 public:
  PpmWriter(const char* path, int width, int height)
      : file_(std::fopen(path, "wb")), row_bytes_(size_t(width) * 3) {
    if (!file_) Fail(std::string("cannot create ") + path);
    std::setvbuf(file_, nullptr, _IONBF, 0);  // whole rows go out at once
    header_size_ = std::fprintf(file_, "P6\n%d %d\n255\n", width, height);
  }
  ~PpmWriter() {
    if (std::fclose(file_) != 0) Fail("cannot write the output");
  }
  // A row of R, G, B pixels.
  void WriteRgbRow(int row, const uint8_t* rgb) { Put(row, rgb); }

  // A row of palette indices or B, G, R (, x) pixels of `step` bytes.
  void WriteRow(int row, const uint8_t* pixels, size_t step, const uint8_t* palette_rgb) {
    rgb_.resize(row_bytes_);
    uint8_t* target = rgb_.data();
    const size_t width = row_bytes_ / 3;
    if (palette_rgb) {
      for (size_t x = 0; x < width; x++) std::memcpy(target + 3 * x, palette_rgb + 3 * pixels[x], 3);
    } else {
      for (size_t x = 0; x < width; x++, target += 3, pixels += step) {
        target[0] = pixels[2];
        target[1] = pixels[1];
        target[2] = pixels[0];
      }
    }
    Put(row, rgb_.data());
  }

 private:
  void Put(int row, const uint8_t* rgb) {
    if (std::fseek(file_, long(header_size_ + size_t(row) * row_bytes_), SEEK_SET) != 0 ||
        std::fwrite(rgb, 1, row_bytes_, file_) != row_bytes_) {
      Fail("cannot write the output");
    }
  }

  FILE* file_;
  size_t row_bytes_;
  int header_size_ = 0;
  std::vector<uint8_t> rgb_;
};

// Reads a file in pieces; each window is what the decoder left plus the
// next piece.
class PieceReader {
 public:
  explicit PieceReader(const char* path) : file_(std::fopen(path, "rb")) {
    if (!file_) Fail(std::string("cannot open ") + path);
    std::setvbuf(file_, nullptr, _IONBF, 0);  // pieces come in at once
    window_.reserve(kLeftoverRoom + kPiece);
  }
  ~PieceReader() { std::fclose(file_); }

  bool Refill(const uint8_t* unused, uint32_t unused_size) {
    std::memmove(window_.data(), unused, unused_size);  // unused lies inside window_
    window_.resize(unused_size + kPiece);
    const size_t got = std::fread(window_.data() + unused_size, 1, kPiece, file_);
    window_.resize(unused_size + got);
    window_position_ = position_ - unused_size;
    position_ += got;
    return got > 0;
  }
  void SeekTo(uint32_t offset) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) Fail("cannot seek");
    position_ = offset;
    window_.clear();
  }
  const uint8_t* data() const { return window_.data(); }
  uint32_t size() const { return uint32_t(window_.size()); }
  uint32_t window_position() const { return window_position_; }

  template <typename Entry, typename Module, typename Context>
  int Drive(Entry entry, Module& module, Context* context) {
    int result;
    while ((result = entry()) == 2) {
      const uint8_t* left = nullptr;
      const uint32_t left_size = module.GetAvailInput(context, &left);
      if (!Refill(left, left_size)) break;
      module.Input(context, data(), size());
    }
    return result;
  }

 private:
  FILE* file_;
  std::vector<uint8_t> window_;
  uint32_t position_ = 0;
  uint32_t window_position_ = 0;
};

void DecodePng(const char* path, const char* out) {
  PngModule module;
  PngDecoder* decoder = module.CreateDecoderFromStream(ByteString(path));
  if (!decoder) Fail(module.GetLastError());
  decoder->SetExpand();
  decoder->SetStripAlpha();
  decoder->SetStrip16();
  if (!decoder->ApplyTransforms()) Fail(module.GetLastError());
  PpmWriter writer(out, decoder->GetWidth(), decoder->GetHeight());
  std::vector<uint8_t> row(decoder->GetRowBytes());
  for (int line = 0; line < decoder->GetHeight(); line++) {
    if (!decoder->GetRow(0, line, row.data())) Fail(module.GetLastError());
    writer.WriteRgbRow(line, row.data());
  }
  delete decoder;
}

struct BmpClient {
  PieceReader* reader;
  const BmpModule::ImageInfo* info;
  PpmWriter* writer;
  uint8_t palette[3 * 256];
};

void DecodeBmp(const char* path, const char* out) {
  PieceReader reader(path);
  BmpModule module;
  BmpModule::ImageInfo info = {};
  BmpClient client{&reader, &info, nullptr, {}};
  module.seek_callback = [](void* c, uint32_t offset) {
    static_cast<BmpClient*>(c)->reader->SeekTo(offset);
    return 1;
  };
  module.row_callback = [](void* c, int32_t row, const uint8_t* data) {
    auto* self = static_cast<BmpClient*>(c);
    const int32_t n_comps = self->info->n_comps;
    self->writer->WriteRow(row, data, size_t(n_comps), n_comps == 1 ? self->palette : nullptr);
  };
  BmpDecoder* context = module.Start(&client);
  if (reader.Drive([&] { return module.ReadHeader(context, &info); }, module, context) != 1) {
    Fail(module.GetLastError());
  }
  for (int32_t i = 0; i < info.palette_count && i < 256; i++) {
    client.palette[3 * i] = uint8_t(info.palette[i] >> 16);
    client.palette[3 * i + 1] = uint8_t(info.palette[i] >> 8);
    client.palette[3 * i + 2] = uint8_t(info.palette[i]);
  }
  PpmWriter writer(out, info.width, info.height);
  client.writer = &writer;
  if (reader.Drive([&] { return module.LoadImage(context); }, module, context) != 1) {
    Fail(module.GetLastError());
  }
  module.Finish(context);
}

struct GifClient {
  PieceReader* reader;
  uint8_t palette[3 * 256];  // entries past the file's stay black
  int32_t width;
  PpmWriter* writer;
};

void DecodeGif(const char* path, const char* out) {
  PieceReader reader(path);
  GifModule module;
  GifClient client{&reader, {}, 0, nullptr};
  module.position_callback = [](void* c, uint32_t* position) {
    *position = static_cast<GifClient*>(c)->reader->window_position();
  };
  // The bench decodes the first frame, which must cover the screen.
  module.frame_callback = [](void* c, uint32_t data_position, const IntRect& rect,
                             int32_t palette_count, const uint8_t* local_palette, int32_t,
                             int32_t, int32_t, int32_t, bool) {
    auto* self = static_cast<GifClient*>(c);
    if (rect.left != 0 || rect.right != self->width) return 0;
    if (local_palette) std::memcpy(self->palette, local_palette, 3 * size_t(palette_count));
    self->reader->SeekTo(data_position);
    return 1;
  };
  module.row_callback = [](void* c, int32_t row, const uint8_t* data) {
    auto* self = static_cast<GifClient*>(c);
    self->writer->WriteRow(row, data, 1, self->palette);
  };
  GifDecoder* context = module.Start(&client);
  GifModule::ScreenInfo screen = {};
  int32_t frames = 0;
  if (reader.Drive([&] { return module.ReadHeader(context, &screen); }, module, context) != 1 ||
      reader.Drive([&] { return module.LoadFrameInfo(context, &frames); }, module, context) != 1 ||
      frames < 1) {
    Fail(module.GetLastError());
  }
  if (screen.palette) std::memcpy(client.palette, screen.palette, 3 * size_t(screen.palette_count));
  client.width = screen.width;
  PpmWriter writer(out, screen.width, screen.height);
  client.writer = &writer;
  if (reader.Drive([&] { return module.LoadFrame(context, 0); }, module, context) != 1) {
    Fail(module.GetLastError());
  }
  module.Finish(context);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: image_decoders_bench png|bmp|gif FILE OUT.ppm");
  const std::string kind = argv[1];
  if (kind == "png") {
    DecodePng(argv[2], argv[3]);
  } else if (kind == "bmp") {
    DecodeBmp(argv[2], argv[3]);
  } else if (kind == "gif") {
    DecodeGif(argv[2], argv[3]);
  } else {
    Fail("unknown kind " + kind);
  }
  return 0;
}
