/*
 * Turns the strings and adjustments of a text-showing operator into one list of codes, lays them
 * out along the writing direction and derives the object's box. SetSegments sizes the arrays,
 * fills them through FillCodes and ends in CalcPositionData, which writes the offsets of
 * characters and leaves the entries of kerning marks alone. A run of one code is kept inline
 * without arrays, so readers go through Codes() and not codes_. Origin and matrix are stored
 * apart, one in the object and one in the shared text state, and GetTextMatrix joins them.
 */
#include "pdf/page/text_object.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pdf/page/pdf_font.h"

namespace {

// Text render modes that stroke the glyph outlines.
bool StrokesOutline(int32_t text_mode) {
  return text_mode == 1 || text_mode == 2 || text_mode == 5 || text_mode == 6;
}

template <typename T>
T* NewArray(int32_t count) {
  return static_cast<T*>(MemAllocOrDie(sizeof(T) * static_cast<size_t>(count)));
}

}  // namespace

PdfTextObject::~PdfTextObject() { FreeArrays(); }

// Leaves count_ alone. While that is 2 or more, Codes() would return the null codes_, so callers
// must set a new count themselves.
void PdfTextObject::FreeArrays() {
  MemFree(codes_);
  MemFree(positions_);
  codes_ = nullptr;
  positions_ = nullptr;
}

// Moves the origin only. The stored box stays where it was until CalcPositionData runs again.
void PdfTextObject::SetPosition(float x, float y) {
  pos_x_ = x;
  pos_y_ = y;
}

Matrix PdfTextObject::GetTextMatrix() const {
  const PdfTextState* text = states.text_state.GetObject();
  if (!text) return Matrix(1, 0, 0, 1, pos_x_, pos_y_);
  // The state stores a, c, b, d while Matrix takes a, b, c, d, hence the swapped middle indices: a
  // stored {1, 0.5, 0, 1} becomes b = 0 and c = 0.5, a slant.
  return Matrix(text->matrix[0], text->matrix[2], text->matrix[1], text->matrix[3], pos_x_, pos_y_);
}

// Needs codes_ with `total` entries and positions_ with one less. With single-byte codes, "AB" and
// "C" around an adjustment of -120 give A, B, mark, C, and positions_[1] holds -120. An empty
// string in the middle gives two marks in a row, each with its own entry.
int32_t PdfTextObject::FillCodes(const ByteString* strings, const float* kernings, int32_t count,
                                 int32_t total) {
  const PdfTextState* text = states.text_state.GetObject();
  const PdfFont* font = text ? text->font : nullptr;
  int32_t filled = 0;
  for (int32_t i = 0; i < count && filled < total; ++i) {
    const ByteStringView string = strings[i].AsView();
    int32_t position = 0;
    while (font && position < string.GetLength() && filled < total) {
      const int32_t before = position;
      codes_[filled++] = font->GetNextChar(string, position);
      if (position <= before) break;  // a font that reads nothing would never end
    }
    // A mark needs a character before it: its adjustment sits in the entry
    // of the code before.
    if (i + 1 < count && filled > 0 && filled < total) {
      // As filled is below total here, the index is at most total - 2, the last entry of
      // positions_.
      positions_[filled - 1] = kernings[i];
      codes_[filled++] = kKerningMark;
    }
  }
  return filled;
}

void PdfTextObject::SetSegments(const ByteString* strings, const float* kernings, int32_t count,
                                  int32_t level) {
  FreeArrays();
  count_ = 0;
  const PdfTextState* text = states.text_state.GetObject();
  const PdfFont* font = text ? text->font : nullptr;
  if (!font || count <= 0) return;
  // No code is shorter than a byte, whatever the font counts.
  int64_t total = count - 1;
  // Both sums begin with the count - 1 possible marks and are 64 bits wide, so long strings can't
  // overflow them. "AB" and "C" in single-byte codes give 1 + 3 = 4.
  int64_t most = count - 1;
  for (int32_t i = 0; i < count; ++i) {
    total += font->CountChars(strings[i].AsView());
    most += strings[i].GetLength();
  }
  total = std::min(total, most);
  if (total <= 0) return;
  // A total of 1 is either a single code or the lone mark between two strings without codes; an
  // empty first string tells the second case, which leaves the object empty.
  if (total < 2) {
    const ByteStringView first = strings[0].AsView();
    if (first.IsEmpty()) return;
    int32_t position = 0;
    single_code_ = font->GetNextChar(first, position);
    count_ = 1;
  } else {
    total = std::min<int64_t>(total, INT32_MAX);
    codes_ = NewArray<uint32_t>(static_cast<int32_t>(total));
    positions_ = NewArray<float>(static_cast<int32_t>(total) - 1);
    count_ = FillCodes(strings, kernings, count, static_cast<int32_t>(total));
    // Fewer entries than counted may come back: "" and "A" have a total of 2, but the mark is
    // dropped for want of a character before it. Below two entries Codes() reads single_code_, so
    // the code is saved before the arrays go.
    if (count_ < 2) {
      single_code_ = count_ == 1 ? codes_[0] : 0;
      FreeArrays();
    }
  }
  // FillCodes wrote the entries of marks only; those of characters hold no value until this call.
  CalcPositionData(nullptr, nullptr, 1.0f, level);
}

// Reads the offsets CalcPositionData left, so that must have run. Writes two floats per character
// and none for marks, so 2 * CountItems() floats are always room enough. The end offset leaves out
// character and word spacing.
void PdfTextObject::GetCharPositions(float* out) const {
  const PdfTextState* text = states.text_state.GetObject();
  PdfFont* font = text ? text->font : nullptr;
  const float scale = text ? text->font_size / 1000 : 0.001f;
  const uint32_t* codes = Codes();
  for (int32_t i = 0; i < count_; ++i) {
    if (codes[i] == kKerningMark) continue;
    const float offset = i == 0 ? 0 : positions_[i - 1];
    const float width = font ? font->GetCharWidth(codes[i], 0) * scale : 0;
    *out++ = offset;
    *out++ = offset + width;
  }
}

void PdfTextObject::CalcPositionData(float* advance_x, float* advance_y, float horz_scale,
                                     int32_t level) {
  const PdfTextState* text = states.text_state.GetObject();
  PdfFont* font = text ? text->font : nullptr;
  const PdfTextState defaults;
  if (!text) text = &defaults;
  const float scale = text->font_size / 1000;
  const bool vertical = font && font->IsVertWriting();
  // Word spacing applies to the single-byte code 32 only.
  const bool word_space_applies = font && (!font->IsCIDFont() || font->GetCharSize(32) == 1);
  const uint32_t* codes = Codes();
  float advance = 0;
  FloatRect box;
  bool has_box = false;
  for (int32_t i = 0; i < count_; ++i) {
    const uint32_t code = codes[i];
    if (code == kKerningMark) {
      // A positive adjustment moves back: 120 at font size 10 takes 1.2 off the advance. The entry
      // itself must stay unchanged, since each later recalculation reads it again.
      if (i > 0) advance -= positions_[i - 1] * scale;
      continue;
    }
    // Stored before the character's own width is added, so it is the start offset. Code 0 starts
    // at 0 and has no entry.
    if (i > 0) positions_[i - 1] = advance;
    if (!font) continue;
    IntRect glyph;
    font->GetCharBBox(code, glyph, level);
    FloatRect glyph_box(glyph.left * scale, glyph.right * scale, glyph.bottom * scale,
                        glyph.top * scale);
    float width = 0;
    if (vertical) {
      const uint16_t cid = font->CidFromCharCode(code);
      int16_t origin_x = 0, origin_y = 0;
      font->GetVertOrigin(cid, origin_x, origin_y);
      // Shifts the glyph so that its vertical origin, not its horizontal one, lies at the pen, and
      // moves it along y by the advance.
      glyph_box = FloatRect(glyph_box.left - origin_x * scale, glyph_box.right - origin_x * scale,
                            glyph_box.bottom - origin_y * scale + advance,
                            glyph_box.top - origin_y * scale + advance);
      width = font->GetVertWidth(cid) * scale;
    } else {
      glyph_box.left += advance;
      glyph_box.right += advance;
      width = font->GetCharWidth(code, level) * scale;
    }
    // The first glyph's box is taken as it is; a union with the default rectangle could stretch
    // the result.
    if (has_box) {
      box.Union(glyph_box);
    } else {
      box = glyph_box;
      has_box = true;
    }
    // Spacing follows every character, the last included: two widths of 500 at size 10 with
    // char_space 1 advance 12, and the second character starts at 6.
    advance += width + text->char_space;
    if (code == 32 && word_space_applies) advance += text->word_space;
  }
  if (has_box) GetTextMatrix().TransformRect(box);
  // The half line width is added after the text matrix was applied, so the matrix doesn't scale
  // it.
  if (has_box && StrokesOutline(text->text_mode)) {
    const StrokeState* stroke = states.graph_state.GetObject();
    const float half_width = (stroke ? stroke->line_width : StrokeState().line_width) / 2;
    box = FloatRect(box.left - half_width, box.right + half_width, box.bottom - half_width,
                    box.top + half_width);
  }
  SetBoxRect(box);
  // horz_scale affects just the advance reported for horizontal text; stored positions and the box
  // are unscaled.
  if (advance_x && advance_y) {
    *advance_x = vertical ? 0 : advance * horz_scale;
    *advance_y = vertical ? advance : 0;
  }
}

void PdfTextObject::Transform(const Matrix& matrix) {
  PdfTextState* text = states.text_state.GetModify();
  Matrix text_matrix = GetTextMatrix();
  text_matrix.Concat(matrix);
  // Back into the stored order a, c, b, d; the translation goes to the origin instead.
  text->matrix[0] = text_matrix.a;
  text->matrix[1] = text_matrix.c;
  text->matrix[2] = text_matrix.b;
  text->matrix[3] = text_matrix.d;
  SetPosition(text_matrix.e, text_matrix.f);
  CalcPositionData(nullptr, nullptr, 1.0f);
}

// `source` must be another text object: the cast is unchecked, and this object's arrays are freed
// before the source's are read.
void PdfTextObject::CopyKindFrom(const PdfPageObject* source) {
  const auto* text = static_cast<const PdfTextObject*>(source);
  FreeArrays();
  count_ = text->count_;
  single_code_ = text->single_code_;
  if (count_ >= 2) {
    codes_ = NewArray<uint32_t>(count_);
    positions_ = NewArray<float>(count_ - 1);
    std::memcpy(codes_, text->codes_, sizeof(uint32_t) * count_);
    std::memcpy(positions_, text->positions_, sizeof(float) * (count_ - 1));
  }
  pos_x_ = text->pos_x_;
  pos_y_ = text->pos_y_;
}
