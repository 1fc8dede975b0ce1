// jpx-decode [--8bit] IN OUT: decodes a JP2 file or raw JPEG 2000 code-stream
// with the JPEG 2000 module into a PGM (one colour channel), PPM (three) or
// PAM (four), 16 bits per sample when the image is deeper than 8 bits
// unless --8bit is given. Rows are written as they decode, into a file that
// takes the name OUT only once the whole image decoded. Exit 0, or 1 with
// the decoder's messages and the reason on standard error and no OUT.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/pending_removal.h"
#include "codec/jpx_module.h"
#include "jpeg2000/codestream/messages.h"

namespace {

int Fail(const std::string& reason) {
  std::fprintf(stderr, "jpx-decode: %s\n", reason.c_str());
  return 1;
}

// Passes the decoder's errors and warnings to standard error.
class StderrMessages : public message_sink {
 public:
  void put_text(const char* text) override { std::fputs(text, stderr); }
  void flush(bool end_of_message) override {
    if (end_of_message) std::fputc('\n', stderr);
  }
};

// Writes the rows to an open file as a PNM: the first `shown` channels of
// each pixel, 16-bit samples high byte first.
class PnmWriter : public JpxRowSink {
 public:
  PnmWriter(std::FILE* file, int shown, const char* tuple_type)
      : file_(file), shown_(shown), tuple_type_(tuple_type) {}

  bool Begin(uint32_t width, uint32_t height, int channels, int precision) override {
    if (channels < shown_) return false;
    width_ = width;
    channels_ = channels;
    wide_ = precision > 8;
    const unsigned max_value = (1u << precision) - 1;
    if (shown_ == 4) {
      std::fprintf(file_, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL %u\nTUPLTYPE %s\nENDHDR\n",
                   width, height, max_value, tuple_type_);
    } else {
      std::fprintf(file_, "%s\n%u %u\n%u\n", shown_ == 3 ? "P6" : "P5", width, height, max_value);
    }
    row_.resize(size_t(width) * size_t(shown_) * (wide_ ? 2 : 1));
    return !std::ferror(file_);
  }

  bool TakeRows(const void* rows, int count) override {
    const size_t samples = size_t(width_) * size_t(channels_);
    for (int r = 0; r < count; ++r) {
      uint8_t* out = row_.data();
      if (wide_) {
        const uint16_t* in = static_cast<const uint16_t*>(rows) + size_t(r) * samples;
        for (size_t p = 0; p < samples; p += size_t(channels_)) {
          for (int c = 0; c < shown_; ++c) {
            *out++ = uint8_t(in[p + size_t(c)] >> 8);
            *out++ = uint8_t(in[p + size_t(c)]);
          }
        }
      } else {
        const uint8_t* in = static_cast<const uint8_t*>(rows) + size_t(r) * samples;
        for (size_t p = 0; p < samples; p += size_t(channels_)) {
          std::memcpy(out, in + p, size_t(shown_));
          out += shown_;
        }
      }
      if (std::fwrite(row_.data(), 1, row_.size(), file_) != row_.size()) return false;
    }
    return true;
  }

 private:
  std::FILE* file_;
  int shown_;
  const char* tuple_type_;
  uint32_t width_ = 0;
  int channels_ = 0;
  bool wide_ = false;
  std::vector<uint8_t> row_;
};

}  // namespace

int main(int argc, char** argv) {
  bool eight_bits = false;
  int first = 1;
  if (argc == 4 && std::strcmp(argv[1], "--8bit") == 0) {
    eight_bits = true;
    first = 2;
  }
  if (argc - first != 2) return Fail("usage: jpx-decode [--8bit] IN OUT");
  const std::string in_path = argv[first], out_path = argv[first + 1];
  std::ifstream in(in_path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size < 0 || size > 0xFFFFFFFF) return Fail("cannot read " + in_path);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) return Fail("cannot read " + in_path);

  StderrMessages messages;
  set_core_error_handler(&messages);
  set_core_warning_handler(&messages);
  JpxModule module;
  JpxDecoder* decoder = module.CreateDecoder(data.data(), uint32_t(data.size()));
  if (!decoder) return Fail("not a JPEG 2000 image that can be opened");
  uint32_t width = 0, height = 0, components = 0, colours = 0;
  module.GetImageInfo(decoder, &width, &height, &components, &colours);
  // A JP2 file is rendered through its header; a raw code-stream's first
  // components are taken as grey, RGB or RGB with alpha.
  const bool use_jp2 = colours > 0;
  const uint32_t channels = use_jp2 ? colours : components;
  if (use_jp2 && colours != 1 && colours != 3 && colours != 4) {
    module.DestroyDecoder(decoder);
    return Fail("only grey, three-colour and four-colour images can be written");
  }
  const int shown = channels >= 4 && (use_jp2 || channels == 4) ? 4 : channels >= 3 ? 3 : 1;

  std::string temp_path = out_path + ".XXXXXX";
  PendingRemoval removal;
  int fd = -1;
  {
    const EndingSignalsHeld held;
    fd = mkstemp(temp_path.data());
    if (fd >= 0) removal.Set(temp_path.c_str());
  }
  if (fd >= 0) {
    // The output gets the permissions of any new file, not mkstemp's.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    if (fd >= 0) {
      close(fd);
      removal.RemoveNow();
    }
    module.DestroyDecoder(decoder);
    return Fail("cannot write " + out_path);
  }
  PnmWriter writer(file, shown, use_jp2 ? "CMYK" : "RGB_ALPHA");
  const int decoded = module.DecodeRows(decoder, use_jp2, eight_bits, writer);
  module.DestroyDecoder(decoder);
  const bool written = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = std::fclose(file) == 0;
  const EndingSignalsHeld held;
  const bool renamed =
      decoded == 1 && written && closed && std::rename(temp_path.c_str(), out_path.c_str()) == 0;
  if (renamed) {
    removal.Forget();
  } else {
    removal.RemoveNow();
  }
  if (decoded != 1) return Fail("the image cannot be decoded");
  if (!renamed) return Fail("cannot write " + out_path);
  return 0;
}
