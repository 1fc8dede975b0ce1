/*
 * Reads a PNG image from memory or a file through libpng, row by row or as one whole buffer. Both
 * factories check the signature and call Start, which builds the libpng structures, reads the
 * header and applies the recorded transforms, so the size and format fields describe transformed
 * rows. libpng only reads forwards: rows_read_ counts the rows consumed over all passes, -1 marks
 * a stream that must be started again, and going back means a restart. libpng reports errors by
 * jumping, so the methods that read through it set their own jump points.
 */
#include "codec/png_decoder.h"

#include <csetjmp>
#include <cstring>

#include "base/codec_limits.h"
#include "codec/png_gamma.h"
#include "codec/png_structs.h"

namespace {
constexpr uint32_t kSignatureSize = 8;
}

PngDecoder* PngDecoder::FromMemory(char (&error_text)[kErrorTextSize], const uint8_t* data,
                                   uint32_t size) {
  if (size < kSignatureSize) {
    CopyErrorText(error_text, "Input Stream Error");
    return nullptr;
  }
  PngDecoder* decoder = new PngDecoder(error_text);
  if (!decoder) {
    CopyErrorText(error_text, "Not Enough Memory");
    return nullptr;
  }
  // Only the pointer is kept, so the caller's data must outlive the decoder.
  decoder->data_ = data;
  decoder->size_ = size;
  if (!decoder->CheckSignature(data) || !decoder->Start()) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

PngDecoder* PngDecoder::FromFile(char (&error_text)[kErrorTextSize], const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    CopyErrorText(error_text, "File Open Error");
    return nullptr;
  }
  PngDecoder* decoder = new PngDecoder(error_text);
  if (!decoder) {
    std::fclose(file);
    CopyErrorText(error_text, "Not Enough Memory");
    return nullptr;
  }
  // From here the decoder owns the file and its destructor closes it, which is why the failure
  // paths below only delete the decoder.
  decoder->file_ = file;
  uint8_t signature[kSignatureSize];
  const size_t got = std::fread(signature, 1, kSignatureSize, file);
  if (got < kSignatureSize) {
    decoder->Fail("Read Error");
  } else if (decoder->CheckSignature(signature) && decoder->Start()) {
    return decoder;
  }
  delete decoder;
  return nullptr;
}

PngDecoder::~PngDecoder() {
  Close();
  MemFree(image_);
  if (file_) std::fclose(file_);
}

bool PngDecoder::CheckSignature(const uint8_t* bytes) {
  if (png_sig_cmp(bytes, 0, kSignatureSize) != 0) {
    Fail("Not A PNG File");
    return false;
  }
  return true;
}

// Only records the request; ApplyTransformFlags hands it to libpng at the next Start.
void PngDecoder::SetFiller(uint32_t value, int position) {
  transforms_ |= kFiller;
  filler_value_ = value;
  filler_position_ = position;
}

void PngDecoder::SetBackground(const PngBackground& background) {
  transforms_ |= kBackground;
  background_ = background;
}

// An image read before was read with other transforms.
int PngDecoder::ApplyTransforms() {
  MemFree(image_);
  image_ = nullptr;
  // libpng takes transforms only before png_read_update_info, so a change means reading again from
  // just after the signature.
  return Start() ? 1 : 0;
}

bool PngDecoder::Start() {
  Close();
  rows_read_ = -1;
  if (file_) {
    if (std::fseek(file_, kSignatureSize, SEEK_SET) != 0) {
      Fail("Read Error");
      return false;
    }
  } else {
    position_ = kSignatureSize;
  }
  png_ = CreatePngReadStruct(&error_text_);
  info_ = png_ ? png_create_info_struct(png_) : nullptr;
  // Covers the failure of either structure; Close copes with a png_ that has no info_.
  if (!info_) {
    Close();
    Fail("Not Enough Memory");
    return false;
  }
  if (!ReadInfo()) {
    Close();
    return false;
  }
  rows_read_ = 0;
  return true;
}

// The jump point's frame holds nothing with a destructor.
bool PngDecoder::ReadInfo() {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_set_read_fn(png_, this, file_ ? ReadFromFile : ReadFromMemory);
  // The signature is already behind the read position; without this call libpng would look for it
  // in the bytes that follow.
  png_set_sig_bytes(png_, kSignatureSize);
  png_read_info(png_, info_);
  ApplyTransformFlags();
  // Gives 7 for an interlaced image and 1 otherwise. This and the transforms must come before
  // png_read_update_info, after which the getters answer for the transformed rows.
  passes_ = png_set_interlace_handling(png_);
  png_read_update_info(png_, info_);
  width_ = png_get_image_width(png_, info_);
  height_ = png_get_image_height(png_, info_);
  bit_depth_ = png_get_bit_depth(png_, info_);
  color_type_ = png_get_color_type(png_, info_);
  channels_ = png_get_channels(png_, info_);
  const size_t row_bytes = png_get_rowbytes(png_, info_);
  // Tested while still a size_t, before the narrowing to 32 bits could hide an excess.
  if (row_bytes > kMaxCodecBufferSize) PngFail(png_, "Image Too Large");
  row_bytes_ = uint32_t(row_bytes);
  return true;
}

void PngDecoder::ApplyTransformFlags() {
  // These are the file's own values, since no transform has taken effect yet.
  const int color_type = png_get_color_type(png_, info_);
  const int bit_depth = png_get_bit_depth(png_, info_);
  const bool gray = !(color_type & PNG_COLOR_MASK_COLOR);
  if (transforms_ & kStrip16) png_set_strip_16(png_);
  if (transforms_ & kStripAlpha) png_set_strip_alpha(png_);
  if ((transforms_ & kExpandGray) && gray && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png_);
  if (transforms_ & kExpand) {
    // An 8-bit palette image is not expanded here; it takes kPaletteToRgb to become RGB.
    if (bit_depth < 8) png_set_expand(png_);
    if (gray) png_set_gray_to_rgb(png_);
  }
  if ((transforms_ & kPaletteToRgb) && color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png_);
  }
  if (transforms_ & kBgr) png_set_bgr(png_);
  if (transforms_ & kSwapAlpha) png_set_swap_alpha(png_);
  if (transforms_ & kSwap16) png_set_swap(png_);
  if ((transforms_ & kTrnsToAlpha) && png_get_valid(png_, info_, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png_);
  }
  if (transforms_ & kFiller) {
    png_set_filler(png_, filler_value_, filler_position_ ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  }
  png_set_gamma(png_, screen_gamma_, FileGamma(png_, info_));
  png_color_16* file_background = nullptr;
  if (transforms_ & kBackground) {
    png_color_16 color = {background_.index, background_.red, background_.green, background_.blue,
                          background_.gray};
    // The caller's colour is in the output's format, so it needs no expanding (0). The file's bKGD
    // colour below is in the file's format and does (1); it is used whenever the caller set none.
    // libpng copies the colour, so a local is enough.
    png_set_background(png_, &color, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  } else if (png_get_bKGD(png_, info_, &file_background)) {
    png_set_background(png_, file_background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  }
}

// Clearing both pointers makes repeated calls harmless: Start closes first, and the destructor
// closes again.
void PngDecoder::Close() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

int PngDecoder::GetRow(int pass, int line, uint8_t* buffer) {
  if (!buffer) {
    Fail("Input Buffer Should Not Null");
    return 0;
  }
  if (pass < 0 || pass >= passes_) {
    Fail("Error Input Pass Number");
    return 0;
  }
  if (line < 0 || uint32_t(line) >= height_) {
    Fail("Error Input Line Number");
    return 0;
  }
  const int64_t wanted = int64_t{pass} * height_ + line;
  if (rows_read_ > 0 && wanted == rows_read_ - 1) {
    Fail("The Same Scanline You Read Last Time");
    return 0;
  }
  // A row already passed needs a restart, as does any row after a failure; a later row continues
  // from the current position.
  if ((rows_read_ < 0 || wanted < rows_read_) && !Start()) return 0;
  if (!ReadRowsUpTo(wanted, buffer)) {
    rows_read_ = -1;
    return 0;
  }
  return 1;
}

// Rows passed over are decoded without a buffer of the caller's.
bool PngDecoder::ReadRowsUpTo(int64_t wanted, uint8_t* buffer) {
  if (setjmp(png_jmpbuf(png_))) return false;
  while (rows_read_ <= wanted) {
    // In an interlaced image a pass writes only its own pixels and leaves the rest of the buffer
    // alone, so a full row builds up only if the caller passes the same buffer in each pass.
    png_read_row(png_, rows_read_ == wanted ? buffer : nullptr, nullptr);
    rows_read_++;
  }
  return true;
}

// The decoder keeps ownership of the image: the pointer is good until ApplyTransforms or the
// destructor frees it, and repeated calls return the same one.
uint8_t* PngDecoder::ReadImage() {
  if (image_) return image_;
  uint64_t size = 0;
  uint64_t table_size = 0;
  if (!MultiplyWithinLimit(height_, row_bytes_, &size) ||
      !MultiplyWithinLimit(height_, sizeof(uint8_t*), &table_size)) {
    Fail("Not Enough Memory");
    return nullptr;
  }
  auto* image = static_cast<uint8_t*>(MemAllocEx(size, kMemMayFail));
  auto** rows = static_cast<uint8_t**>(MemAllocEx(table_size, kMemMayFail));
  bool read = false;
  if (!image || !rows) {
    // A stream with no rows read yet is used as it stands; otherwise reading starts over, because
    // png_read_image needs every row from the first.
    Fail("Not Enough Memory");
  } else if (rows_read_ == 0 || Start()) {
    std::memset(image, 0, size);
    for (uint32_t line = 0; line < height_; line++) rows[line] = image + uint64_t{line} * row_bytes_;
    read = ReadAllRows(rows);
  }
  MemFree(rows);
  if (!read) {
    MemFree(image);
    rows_read_ = -1;
    return nullptr;
  }
  // Counts every pass as consumed, so that GetRow restarts for an earlier row.
  rows_read_ = int64_t{passes_} * height_;
  image_ = image;
  return image_;
}

// Kept apart from ReadImage so that a jump out of libpng lands in this frame and leaves the
// caller's image and rows pointers intact to be freed.
bool PngDecoder::ReadAllRows(uint8_t** rows) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_image(png_, rows);
  // Reads the chunks after the pixels up to the end of the image, so an error there fails the read
  // too.
  png_read_end(png_, nullptr);
  return true;
}

void PngDecoder::ReadFromMemory(png_struct_def* png, unsigned char* out, size_t size) {
  auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
  // position_ never exceeds size_, so the difference cannot wrap: with 100 bytes and position 96,
  // a request for 4 passes and one for 5 fails. The copy below relies on PngFail not returning.
  if (size > self->size_ - self->position_) PngFail(png, "Read Error, Not Enough Buffer");
  std::memcpy(out, self->data_ + self->position_, size);
  self->position_ += uint32_t(size);
}

void PngDecoder::ReadFromFile(png_struct_def* png, unsigned char* out, size_t size) {
  auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
  if (std::fread(out, 1, size, self->file_) != size) PngFail(png, "Read Error");
}
