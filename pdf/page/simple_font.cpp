/*
 * Fills the tables a one-byte font is read through, 256 entries each for glyph, Unicode value,
 * width and box, and answers lookups from them. LoadCommon runs the load in a fixed order:
 * descriptor, widths, encoding, names to Unicode, glyph map, then metrics. Widths and boxes still
 * unknown after that are measured on request by LoadCharMetrics, which writes them back, so these
 * lookups change the object. Sentinel values mark the entries still to be filled. The Differences
 * names live only until the glyph map and the Unicode values are done.
 */
#include "pdf/page/simple_font.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/graphics_module.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/font_charmaps.h"
#include "pdf/page/glyph_list.h"

namespace {

// The base encoding of an encoding name; 0 for names the font keeps its own
// for.
int32_t EncodingOfName(ByteStringView name) {
  if (name == "WinAnsiEncoding") return kEncodingWinAnsi;
  if (name == "MacRomanEncoding") return kEncodingMacRoman;
  if (name == "MacExpertEncoding") return kEncodingMacExpert;
  if (name == "PDFDocEncoding") return kEncodingPdfDoc;
  return kEncodingBuiltin;
}

int16_t ToInt16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// GetCharBBox asks for a measurement while a box equals this. A glyph that fails to load gets 0,
// 0, 0, 0 instead and so counts as measured.
constexpr PdfSimpleFont::CharBox kUnmeasured = {-1, -1, -1, -1};

}  // namespace

PdfSimpleFont::PdfSimpleFont(int32_t font_type) : PdfFont(font_type) {
  std::fill(std::begin(glyphs_), std::end(glyphs_), kUnknown);
  std::fill(std::begin(widths_), std::end(widths_), kUnknown);
  std::fill(std::begin(boxes_), std::end(boxes_), kUnmeasured);
}

PdfSimpleFont::~PdfSimpleFont() { FreeDifferences(); }

void PdfSimpleFont::FreeDifferences() {
  delete[] differences_;
  differences_ = nullptr;
}

bool PdfSimpleFont::HasUnicodeEncoding() const {
  return base_encoding_ != kEncodingBuiltin && base_encoding_ != kEncodingSymbol &&
         base_encoding_ != kEncodingZapfDingbats;
}

uint32_t PdfSimpleFont::GetNextChar(ByteStringView string, int32_t& position) const {
  // A zero byte also returns 0, but it moves the position; at the end of the string the position
  // stays. Callers must therefore loop on the position, not on the result.
  if (position < 0 || position >= string.GetLength()) return 0;
  return string[position++];
}

int32_t PdfSimpleFont::AppendChar(char* buffer, uint32_t code) const {
  buffer[0] = static_cast<char>(code);
  return 1;
}

int32_t PdfSimpleFont::GlyphFromCharCode(uint32_t code) {
  // Glyph 0 is passed on as a glyph; only the kUnknown mark becomes -1.
  if (code > 255 || glyphs_[code] == kUnknown) return -1;
  return glyphs_[code];
}

int32_t PdfSimpleFont::GetCharWidth(uint32_t code, int32_t level) {
  if (code > 255) return 0;
  if (widths_[code] == kUnknown) LoadCharMetrics(code);
  // The width can still be unknown here, for example when Widths exists but leaves the code out,
  // since LoadCharMetrics then sets no width. Such a code counts as 0 wide.
  return widths_[code] == kUnknown ? 0 : widths_[code];
}

int32_t PdfSimpleFont::GetCharWidthFromFont(uint32_t code) {
  const int32_t glyph = GlyphFromCharCode(code);
  if (glyph < 0 || !engine_font_.GetFace()) return 0;
  return engine_font_.GetGlyphWidth(static_cast<uint32_t>(glyph));
}

bool PdfSimpleFont::HasMeasuredBox(uint32_t code) const {
  const CharBox& box = boxes_[code];
  return box.left != -1 || box.top != -1 || box.right != -1 || box.bottom != -1;
}

void PdfSimpleFont::GetCharBBox(uint32_t code, IntRect& box, int32_t level) {
  box = IntRect();
  if (code > 255) return;
  if (!HasMeasuredBox(code)) LoadCharMetrics(code);
  const CharBox& measured = boxes_[code];
  box = {measured.left, measured.top, measured.right, measured.bottom};
}

int32_t PdfSimpleFont::CharCodeFromUnicode(char16_t unicode) const {
  for (int32_t code = 0; code < 256; ++code) {
    // The lowest code wins: if 32 and 160 both read as U+0020, the answer is 32.
    if (unicodes_[code] == unicode) return code;
  }
  return -1;
}

const char* PdfSimpleFont::GetGlyphName(uint32_t code) const {
  if (code > 255) return nullptr;
  // The pointer leads into differences_ and dies with FreeDifferences. An empty entry means that
  // Differences does not name the code, so the base encoding decides.
  if (differences_ && !differences_[code].IsEmpty()) return differences_[code].GetCStr();
  const char* name = GetEncodingGlyphName(base_encoding_, code);
  return name && *name ? name : nullptr;
}

bool PdfSimpleFont::NamesDingbats() const {
  if (base_encoding_ == kEncodingZapfDingbats) return true;
  // Lowercasing a copy and searching it anywhere lets prefixes, suffixes and case vary without
  // changing the font's own name.
  ByteString name = base_font_;
  name.MakeLower();
  return name.Find("dingbats") >= 0;
}

uint32_t PdfSimpleFont::UnicodeOfName(const char* name) const {
  return dingbats_ ? UnicodeFromDingbatsGlyphName(name) : UnicodeFromGlyphName(name);
}

void PdfSimpleFont::FillUnicodesFromNames() {
  for (uint32_t code = 0; code < 256; ++code) {
    if (const char* name = GetGlyphName(code)) {
      // A name that the list does not know stores 0, which leaves the code open for LoadGlyphMap
      // and then ReadUnknownNamesByCode. Codes without a name are not touched.
      unicodes_[code] = static_cast<char32_t>(UnicodeOfName(name));
    }
  }
}

void PdfSimpleFont::ReadUnknownNamesByCode() {
  const uint16_t* by_code = GetEncodingUnicodeTable(
      base_encoding_ == kEncodingBuiltin ? kEncodingStandard : base_encoding_);
  if (!by_code) return;
  for (uint32_t code = 0; code < 256; ++code) {
    if (unicodes_[code] != 0) continue;
    const char* name = GetGlyphName(code);
    // Only codes with a name unknown to the list go on. Under StandardEncoding, such a name at
    // code 65 makes the code read as U+0041.
    if (!name || std::strcmp(name, ".notdef") == 0 || UnicodeOfName(name) != 0) continue;
    unicodes_[code] = by_code[code];
  }
}

bool PdfSimpleFont::MapSymbolCodes(FT_Face face) {
  bool found = false;
  for (uint32_t code = 0; code < 256; ++code) {
    // Glyph 0 means not found, so the code keeps whatever entry it had.
    if (const uint32_t glyph = SymbolGlyph(face, code)) {
      glyphs_[code] = static_cast<uint16_t>(glyph);
      found = true;
    }
  }
  return found;
}

void PdfSimpleFont::LoadWidths(const PdfDictionary* descriptor) {
  const PdfArray* widths = font_dict_->GetArray("Widths");
  if (!widths) return;
  // From here on LoadCharMetrics measures boxes only and leaves widths alone, even for codes that
  // the array does not cover.
  widths_from_font_ = false;
  if (descriptor && descriptor->KeyExist("MissingWidth")) {
    // The fill comes before the array is read, so that listed widths overwrite it. Without
    // MissingWidth, uncovered codes stay kUnknown.
    std::fill(std::begin(widths_), std::end(widths_),
              static_cast<uint16_t>(descriptor->GetInteger("MissingWidth")));
  }
  const int64_t first = font_dict_->GetInteger("FirstChar");
  int64_t last = font_dict_->GetInteger("LastChar");
  const int64_t count = widths->GetCount();
  // A missing LastChar, or one beyond the array, is cut to the last element: FirstChar 32 with 224
  // widths gives 32 + 224 - 1 = 255. This keeps code - first inside the array.
  if (last == 0 || last >= first + count) last = first + count - 1;
  // Codes outside 0-255 have no entry to take a width.
  for (int64_t code = std::max<int64_t>(first, 0); code <= std::min<int64_t>(last, 255); ++code) {
    widths_[code] = static_cast<uint16_t>(widths->GetInteger(static_cast<uint32_t>(code - first)));
  }
}

bool PdfSimpleFont::LoadCommon() {
  const PdfDictionary* descriptor = font_dict_->GetDict("FontDescriptor");
  // This goes first because the steps below depend on flags_, and IsEmbedded is asked only after
  // the descriptor is read.
  if (descriptor) LoadFontDescriptor(descriptor);
  LoadWidths(descriptor);
  // An embedded Type 1 program's own encoding stands in for a base
  // encoding the dictionary does not name (see its glyph map).
  const bool own_encoding = IsEmbedded() && font_type_ == kType1;
  if (!(flags_ & kSymbolic) && !own_encoding) base_encoding_ = kEncodingStandard;
  ApplyEncoding(font_dict_->GetElementValue("Encoding"), IsEmbedded(), font_type_ == kTrueType);
  // Must follow ApplyEncoding, which can change the base encoding, and precede
  // FillUnicodesFromNames, which picks its glyph list by this flag.
  dingbats_ = NamesDingbats();
  if (IsEmbedded()) {
    // A subset tag of six letters and "+" at the eighth place is dropped.
    if (base_font_.GetLength() > 8 && base_font_.GetCStr()[7] == '+') {
      base_font_ = ByteString(base_font_.GetCStr() + 8);
    }
  } else {
    LoadSubst();
  }
  FillUnicodesFromNames();
  LoadGlyphMap();
  // Runs after the glyph map, so it fills only what is still 0, and before FreeDifferences,
  // because it looks up the names again.
  ReadUnknownNamesByCode();
  FreeDifferences();
  if (!engine_font_.GetFace()) return true;
  if (flags_ & kAllCap) ApplyAllCap();
  ComputeFontMetrics();
  return true;
}

void PdfSimpleFont::ApplyAllCap() {
  const auto copy_from_capital = [this](uint32_t code) {
    const uint32_t capital = code - 32;
    // An embedded font keeps the small letters it has and borrows capitals only for missing ones;
    // a substitute has all of them replaced.
    if (glyphs_[code] == kUnknown || !IsEmbedded()) {
      glyphs_[code] = glyphs_[capital];
      // A capital's kUnknown width is copied too; the small letter is then measured later through
      // the capital's glyph it now shares.
      if (widths_[capital] != 0) {
        widths_[code] = widths_[capital];
        boxes_[code] = boxes_[capital];
      }
    }
  };
  for (uint32_t code = 'a'; code <= 'z'; ++code) copy_from_capital(code);
  // The accented letters also lie 32 above their capitals, as 0xE9 does above 0xC9. The ranges
  // leave out 0xF7, the division sign in Latin-1, which has no capital.
  for (uint32_t code = 0xE0; code <= 0xF6; ++code) copy_from_capital(code);
  for (uint32_t code = 0xF8; code <= 0xFD; ++code) copy_from_capital(code);
}

void PdfSimpleFont::ApplyEncoding(const PdfObject* encoding, bool embedded, bool truetype) {
  const bool fixed_base =
      base_encoding_ == kEncodingSymbol || base_encoding_ == kEncodingZapfDingbats;
  if (!encoding) {
    if (truetype && base_font_ == "Symbol") base_encoding_ = kEncodingTrueTypeSymbol;
    return;
  }
  if (encoding->type() == kPdfName) {
    // A Symbol or ZapfDingbats base is never replaced by a named encoding, though the Differences
    // of a dictionary still apply on top of it.
    if (fixed_base) return;
    if (truetype && (flags_ & kSymbolic) && base_font_ == "Symbol") return;
    if (const int32_t base = EncodingOfName(encoding->GetString())) base_encoding_ = base;
    return;
  }
  const PdfDictionary* dict = encoding->AsDictionary();
  if (!dict) return;
  if (!fixed_base) {
    if (const int32_t base = EncodingOfName(dict->GetString("BaseEncoding"))) {
      base_encoding_ = base;
    }
  }
  // An embedded font other than TrueType keeps kEncodingBuiltin, so its program's own encoding can
  // still stand in for the base.
  if ((!embedded || truetype) && base_encoding_ == kEncodingBuiltin) {
    base_encoding_ = kEncodingStandard;
  }
  const PdfArray* differences = dict->GetArray("Differences");
  if (!differences) return;
  if (!differences_) {
    differences_ = new ByteString[256];
    if (!differences_) FatalOutOfMemory("encoding differences");
  }
  // Codes outside 0-255 (negative ones too) name no entry.
  int64_t code = 0;
  for (uint32_t i = 0; i < differences->GetCount(); ++i) {
    const PdfObject* element = differences->GetElementValue(i);
    if (!element) continue;
    if (element->type() == kPdfNumber) {
      code = element->GetInteger();
    } else if (element->type() == kPdfName) {
      // A number sets the code and each name after it takes the next one: 65 /B /C names code 65 B
      // and code 66 C. A name outside the range still advances the count, so names after -1 /X
      // start at code 0.
      if (code >= 0 && code <= 255) differences_[code] = element->GetString();
      ++code;
    }
  }
}

void PdfSimpleFont::LoadSubst() {
  // With a Widths array, equal widths throughout mark the font as fixed pitch even if its flags do
  // not, which steers the choice of substitute. Zero and unknown widths are ignored.
  if (!widths_from_font_ && !(flags_ & kFixedPitch)) {
    uint16_t common = 0;
    bool all_equal = true;
    for (const uint16_t width : widths_) {
      if (width == 0 || width == kUnknown) continue;
      if (common == 0) common = width;
      all_equal = all_equal && width == common;
    }
    if (common != 0 && all_equal) flags_ |= kFixedPitch;
  }
  // Both formulas meet at a stem of 140, giving 700, and the slope is gentler above: 80 gives 400
  // and 200 gives 940. The 64-bit product keeps large stems from overflowing before the clamp.
  const int64_t weight = stem_v_ < 140 ? int64_t{stem_v_} * 5 : int64_t{stem_v_} * 4 + 140;
  engine_font_.LoadSubst(base_font_, font_type_ == kTrueType, flags_,
                         static_cast<int32_t>(std::clamp<int64_t>(weight, INT32_MIN, INT32_MAX)),
                         italic_angle_, 0, 0);
}

int32_t PdfSimpleFont::ToThousandths(int64_t value) const {
  // Callers must have checked that there is a face.
  const int64_t units = engine_font_.GetFace()->units_per_EM;
  if (units == 0) return static_cast<int32_t>(value);
  // Adding half the divisor rounds positive values to the nearest: 1001 units of 2048 give 1002024
  // / 2048 = 489, where plain division gives 488.
  return static_cast<int32_t>((value * 1000 + units / 2) / units);
}

void PdfSimpleFont::LoadCharMetrics(uint32_t code) {
  FT_Face face = engine_font_.GetFace();
  if (!face || code > 255) return;
  if (glyphs_[code] == kUnknown) {
    // A substitute draws a code without glyph as a space.
    if (IsEmbedded() || code == ' ') return;
    // The recursion goes one level deep, since a space without a glyph returns above. It also ends
    // before the lock below is taken.
    if (!HasMeasuredBox(' ')) LoadCharMetrics(' ');
    boxes_[code] = boxes_[' '];
    if (widths_from_font_) widths_[code] = widths_[' '];
    return;
  }
  // FT_Load_Glyph overwrites the face's single glyph slot, so the lock must be held until the last
  // metric is read from it.
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  if (FT_Load_Glyph(face, glyphs_[code], FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH) !=
      0) {
    // The zero box stops GetCharBBox from trying again; the width is left as it was.
    boxes_[code] = CharBox{0, 0, 0, 0};  // measured: nothing to draw
    return;
  }
  const FT_Glyph_Metrics& metrics = face->glyph->metrics;
  CharBox& box = boxes_[code];
  box.left = ToInt16(ToThousandths(metrics.horiBearingX));
  box.right = ToInt16(ToThousandths(int64_t{metrics.horiBearingX} + metrics.width));
  box.top = ToInt16(ToThousandths(metrics.horiBearingY));
  box.bottom = ToInt16(ToThousandths(int64_t{metrics.horiBearingY} - metrics.height));
  if (!widths_from_font_) return;
  const int32_t advance = ToThousandths(metrics.horiAdvance);
  if (widths_[code] == kUnknown) {
    widths_[code] = static_cast<uint16_t>(advance);
    return;
  }
  // A width set beforehand (Courier's 600) stretches a substitute's box.
  if (advance != 0 && font_type_ != kType3 && !IsEmbedded()) {
    // With a width of 600 and an advance of 500, a box from 50 to 450 becomes 60 to 540. Each
    // measurement starts from the face's metrics, so the stretch does not build up.
    box.left = ToInt16(int64_t{box.left} * widths_[code] / advance);
    box.right = ToInt16(int64_t{box.right} * widths_[code] / advance);
  }
}

void PdfSimpleFont::ComputeFontMetrics() {
  FT_Face face = engine_font_.GetFace();
  // An all-zero box counts as not given. The face then supplies ascent and descent as well,
  // replacing any values they had.
  if (font_box_.left == 0 && font_box_.top == 0 && font_box_.right == 0 &&
      font_box_.bottom == 0) {
    if (face) {
      font_box_ = {ToThousandths(face->bbox.xMin), ToThousandths(face->bbox.yMax),
                   ToThousandths(face->bbox.xMax), ToThousandths(face->bbox.yMin)};
      ascent_ = ToThousandths(face->ascender);
      descent_ = ToThousandths(face->descender);
    } else {
      bool any = false;
      for (const CharBox& box : boxes_) {
        // This skips boxes without width and also unmeasured ones, whose sides are both -1.
        if (box.left == box.right) continue;
        if (!any) {
          font_box_ = {box.left, box.top, box.right, box.bottom};
          any = true;
          continue;
        }
        font_box_.left = std::min<int32_t>(font_box_.left, box.left);
        font_box_.right = std::max<int32_t>(font_box_.right, box.right);
        font_box_.top = std::max<int32_t>(font_box_.top, box.top);
        font_box_.bottom = std::min<int32_t>(font_box_.bottom, box.bottom);
      }
    }
  }
  if (ascent_ != 0 || descent_ != 0) return;
  IntRect capital_a;
  IntRect small_g;
  // The measured boxes, also for Type 3 fonts: their procedures run only
  // when text is drawn.
  PdfSimpleFont::GetCharBBox('A', capital_a, 0);
  PdfSimpleFont::GetCharBBox('g', small_g, 0);
  // A flat box means that the letter is missing or empty, so the font box supplies the value. The
  // A stands for the height of capitals and the g for the depth of descenders.
  ascent_ = capital_a.top != capital_a.bottom ? capital_a.top : font_box_.top;
  descent_ = small_g.top != small_g.bottom ? small_g.bottom : font_box_.bottom;
}
