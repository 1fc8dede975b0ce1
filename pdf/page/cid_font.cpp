/*
 * Implements composite fonts, whose strings are split into character codes by a CMap that also
 * turns each code into a CID. Widths, vertical metrics, Unicode values and glyph indexes are then
 * mostly looked up by CID. Load must succeed before the other methods are used, since they rely on
 * cmap_ and the tables it sets up. Fonts without an embedded program are drawn with a substitute,
 * whose glyphs are usually found through Unicode. Charmap changes and glyph loading on the
 * FreeType face are done under the graphics module's lock.
 */
#include "pdf/page/cid_font.h"

#include <algorithm>

#include "graphics/graphics_module.h"
#include "graphics/subst_font_record.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/cid_to_unicode.h"
#include "pdf/page/cjk_code_page.h"
#include "pdf/page/encoding_tables.h"
#include "pdf/page/japan1_vertical.h"
#include "pdf/page/page_module.h"
#include "pdf/page/pdf_cmap.h"

namespace {

// The CMap the Chinese TrueType fonts are read with.
constexpr char kChineseTrueTypeCMap[] = "GBK-EUC-H";

// Null when there is no page module, so callers must check before use.
FontGlobals* CurrentFontGlobals() {
  PageModule* module = PageModule::Current();
  return module ? module->GetFontGlobals() : nullptr;
}

int16_t ToInt16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// The weight asked of a substitute: five times the stem width, which a
// damaged descriptor may give as any integer.
int32_t SubstWeight(int32_t stem_v) {
  // Multiplied in 64 bits, so a stem width above 429496729 saturates instead of overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{stem_v} * 5, INT32_MIN, INT32_MAX));
}

}  // namespace

PdfCidFont::PdfCidFont() : PdfFont(kComposite) {
  // The marker in the left edge tells GetCharBBox that the box of this code has not been measured
  // yet.
  for (IntRect& box : boxes_) box.left = kUnmeasured;
}

PdfCidFont::~PdfCidFont() = default;

// The order of the steps matters. The CMap comes first, because the charset and the charmap choice
// depend on it. The substitute needs the charset for its code page. The glyph map must be in place
// before ComputeFontMetrics, which may measure glyphs through GlyphFromCharCode.
bool PdfCidFont::Load() {
  FontGlobals* globals = CurrentFontGlobals();
  if (font_dict_->GetString("Subtype") == "TrueType") return globals && LoadChineseTrueType();
  if (!LoadCMap(globals)) return false;
  const PdfArray* descendants = font_dict_->GetArray("DescendantFonts");
  const PdfDictionary* cid_dict =
      descendants && descendants->GetCount() == 1 ? descendants->GetDict(0) : nullptr;
  if (!cid_dict) {
    // No program draws the codes and nothing tells what they stand for:
    // they advance by the default width and give no text, where another
    // font in their place would give wrong text.
    has_descendant_ = false;
    to_unicode_loaded_ = true;  // the map stays unread
    return true;
  }
  if (const PdfDictionary* descriptor = cid_dict->GetDict("FontDescriptor")) {
    LoadFontDescriptor(descriptor);
  }
  // The charset of the CMap takes precedence; the descendant's Ordering is consulted only when the
  // CMap names none.
  charset_ = cmap_->GetCharset();
  if (charset_ == kCharsetNone) {
    const PdfDictionary* info = cid_dict->GetDict("CIDSystemInfo");
    const ByteString ordering = info ? info->GetString("Ordering") : ByteString();
    charset_ = CharsetFromOrdering(ordering.GetCStr(), ordering.GetLength());
  }
  if (charset_ != kCharsetNone && globals) {
    cid_to_unicode_ = globals->GetCidToUnicode(charset_, false);
  }
  cid_font_type0_ = cid_dict->GetString("Subtype") == "CIDFontType0";
  SelectCharmap();
  default_width_ = ToInt16(cid_dict->GetIntegerWithDefault("DW", 1000));
  widths_.Load(cid_dict->GetArray("W"));
  if (!IsEmbedded()) {
    engine_font_.LoadSubst(base_font_, !cid_font_type0_, flags_, SubstWeight(stem_v_),
                           italic_angle_, static_cast<int32_t>(CharsetCodePage(charset_)), 0);
  }
  const SubstFontRecord* subst = engine_font_.GetSubstFont();
  const bool found_by_name = subst && (subst->flags & SubstFontRecord::kInstalledMatch);
  // The map gives glyph indexes of one particular font program, so it is used with the embedded
  // program or an installed font matched by name, not with any other substitute.
  if (!cid_font_type0_ && (IsEmbedded() || found_by_name)) {
    // A map named Identity needs nothing kept: the CID is then the glyph.
    if (const PdfStream* stream = cid_dict->GetStream("CIDToGIDMap")) {
      cid_to_gid_.reset(new PdfStreamAccessor());
      if (cid_to_gid_) cid_to_gid_->LoadAllData(stream, false, 0, false);
    }
  }
  ComputeFontMetrics();
  // Vertical metrics are loaded only for a vertical CMap. DW2 holds the default origin's y first
  // and the default advance second; with any other count the defaults stay.
  if (cmap_->IsVertical()) {
    vertical_.Load(cid_dict->GetArray("W2"));
    const PdfArray* dw2 = cid_dict->GetArray("DW2");
    if (dw2 && dw2->GetCount() == 2) {
      default_origin_y_ = ToInt16(dw2->GetInteger(0));
      default_advance_y_ = ToInt16(dw2->GetInteger(1));
    }
  }
  return true;
}

// A named CMap comes from the font globals, while one given as a stream is parsed and owned by
// embedded_cmap_; cmap_ is a plain pointer to either. An Encoding that is neither a name nor a
// stream selects no CMap.
bool PdfCidFont::LoadCMap(FontGlobals* globals) {
  const PdfObject* encoding = font_dict_->GetElementValue("Encoding");
  if (encoding && encoding->AsName()) {
    if (!globals) return false;
    cmap_ = globals->GetCMap(encoding->GetString(), false);
  } else if (const PdfStream* stream = encoding ? encoding->AsStream() : nullptr) {
    PdfStreamAccessor data;
    data.LoadAllData(stream, false, 0, false);
    embedded_cmap_.reset(new PdfCMap());
    if (!embedded_cmap_ || !embedded_cmap_->ParseEmbedded(data.GetData(), data.GetSize())) {
      return false;
    }
    cmap_ = embedded_cmap_.get();
  }
  return cmap_ != nullptr;
}

// Handles a simple TrueType font as a GB1 font with a fixed CMap. The globals are used unchecked
// here because Load calls this only when they exist.
bool PdfCidFont::LoadChineseTrueType() {
  if (const PdfDictionary* descriptor = font_dict_->GetDict("FontDescriptor")) {
    LoadFontDescriptor(descriptor);
  }
  FontGlobals* globals = CurrentFontGlobals();
  charset_ = kCharsetGB1;
  cmap_ = globals->GetCMap(kChineseTrueTypeCMap, false);
  cid_to_unicode_ = globals->GetCidToUnicode(charset_, false);
  if (!IsEmbedded()) {
    engine_font_.LoadSubst(base_font_, true, flags_, SubstWeight(stem_v_), italic_angle_,
                           static_cast<int32_t>(CharsetCodePage(charset_)), 0);
  }
  ComputeFontMetrics();
  has_ansi_widths_ = true;
  // The printable ASCII codes get half an em, in thousandths; GetCharWidth consults this table
  // before the width array.
  for (int code = 32; code <= 126; ++code) ansi_widths_[code] = 500;
  return true;
}

// Picks the charmap that fits the CMap's codes, which GlyphFromCharCode later relies on. A
// CIDFontType0 font asks for Unicode whatever its CMap.
void PdfCidFont::SelectCharmap() {
  FT_Face face = engine_font_.GetFace();
  if (!face) return;
  FT_Encoding wanted = FT_ENCODING_UNICODE;
  if (!cid_font_type0_) {
    switch (cmap_->GetCodeKind()) {
      case kCodeKindGB:
        wanted = FT_ENCODING_GB2312;
        break;
      case kCodeKindBig5:
        wanted = FT_ENCODING_BIG5;
        break;
      case kCodeKindShiftJis:
        wanted = FT_ENCODING_SJIS;
        break;
      case kCodeKindKorean:
        wanted = FT_ENCODING_JOHAB;
        break;
      default:
        break;
    }
  }
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  // FT_Select_Charmap returns 0 on success, so each further attempt runs only after the one before
  // failed: the wanted charmap, then Unicode, then the first one in the face.
  if (FT_Select_Charmap(face, wanted) != 0 && FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
      face->num_charmaps > 0) {
    FT_Set_Charmap(face, face->charmaps[0]);
  }
}

// Converts font units to thousandths of an em, adding half a unit to round: 1000 units at 2048 per
// em give (1000000 + 1024) / 2048 = 488. A face that reports 0 units per em has its values passed
// through. The face must exist.
int32_t PdfCidFont::ToThousandths(int64_t value) const {
  const int64_t units = engine_font_.GetFace()->units_per_EM;
  if (units == 0) return static_cast<int32_t>(value);
  return static_cast<int32_t>((value * 1000 + units / 2) / units);
}

void PdfCidFont::ComputeFontMetrics() {
  FT_Face face = engine_font_.GetFace();
  // An all-zero box means the descriptor gave none; the face's box then replaces it, together with
  // ascent and descent.
  if (face && font_box_.left == 0 && font_box_.top == 0 && font_box_.right == 0 &&
      font_box_.bottom == 0) {
    font_box_ = {ToThousandths(face->bbox.xMin), ToThousandths(face->bbox.yMax),
                 ToThousandths(face->bbox.xMax), ToThousandths(face->bbox.yMin)};
    ascent_ = ToThousandths(face->ascender);
    descent_ = ToThousandths(face->descender);
  }
  // If both are still 0, they are estimated from the top of "A" and the bottom of "g". A measured
  // box without height means there was no usable glyph, and the font box stands in.
  if (ascent_ != 0 || descent_ != 0) return;
  IntRect capital_a, small_g;
  GetCharBBox('A', capital_a, 0);
  GetCharBBox('g', small_g, 0);
  ascent_ = capital_a.top != capital_a.bottom ? capital_a.top : font_box_.top;
  descent_ = small_g.top != small_g.bottom ? small_g.bottom : font_box_.bottom;
}

bool PdfCidFont::HasUnicodeEncoding() const {
  return (charset_ != kCharsetNone && cid_to_unicode_ && cid_to_unicode_->HasData()) ||
         cmap_->GetCodeKind() != kCodeKindEmbedded;
}

uint32_t PdfCidFont::GetNextChar(ByteStringView string, int32_t& position) const {
  return cmap_->GetNextCode(string, position);
}

int32_t PdfCidFont::CountChars(ByteStringView string) const { return cmap_->CountChars(string); }

int32_t PdfCidFont::AppendChar(char* buffer, uint32_t code) const {
  return cmap_->AppendCode(buffer, code);
}

int32_t PdfCidFont::GetCharSize(uint32_t code) const { return cmap_->GetCharSize(code); }

uint16_t PdfCidFont::CidFromCharCode(uint32_t code) const { return cmap_->CidFromCode(code); }

bool PdfCidFont::IsVertWriting() const { return cmap_->IsVertical(); }

// The fixed ASCII widths come first, then the entry for the CID, then the default width.
int32_t PdfCidFont::GetCharWidth(uint32_t code, int32_t level) {
  if (has_ansi_widths_ && code < kAnsiWidthCount) return ansi_widths_[code];
  const int32_t* width = widths_.Find(CidFromCharCode(code));
  return width ? width[0] : default_width_;
}

int16_t PdfCidFont::GetVertWidth(uint16_t cid) const {
  const int32_t* values = vertical_.Find(cid);
  return values ? ToInt16(values[0]) : default_advance_y_;
}

// An entry holds the advance at index 0, which GetVertWidth returns, and the origin at 1 and 2.
// Without an entry the origin lies at half the default width, so 1000 gives 500.
void PdfCidFont::GetVertOrigin(uint16_t cid, int16_t& vx, int16_t& vy) const {
  if (const int32_t* values = vertical_.Find(cid)) {
    vx = ToInt16(values[1]);
    vy = ToInt16(values[2]);
    return;
  }
  vx = static_cast<int16_t>(default_width_ / 2);
  vy = default_origin_y_;
}

// Finds the glyph by Unicode value, since the CIDs do not index a substitute's glyphs. Returns -1
// for a missing glyph; without a face it returns the Unicode value itself.
int32_t PdfCidFont::SubstituteGlyph(uint32_t code) {
  uint32_t unicode = UnicodeFromCharCode(code);
  // Japanese faces hold the yen sign at U+005C: a backslash is shown by the
  // slash, and the yen sign by U+005C.
  if (charset_ == kCharsetJapan1) {
    if (unicode == 0x5C) {
      unicode = 0x2F;
    } else if (unicode == 0xA5) {
      unicode = 0x5C;
    }
  }
  FT_Face face = engine_font_.GetFace();
  if (!face) return static_cast<int32_t>(unicode);
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  uint32_t value = unicode;
  // The charmap is state of the face, so it is selected again for each lookup.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    // Another charmap that knows the character, else the first.
    bool found = false;
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
      const uint32_t charmap_code = ::CharCodeFromUnicode(face->charmaps[i]->encoding, unicode);
      // A result of 0 means the character has no code in this charmap; otherwise the lookup must
      // use the charmap's own code instead of the Unicode value.
      if (charmap_code != 0) {
        FT_Set_Charmap(face, face->charmaps[i]);
        value = charmap_code;
        found = true;
      }
    }
    if (!found && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  }
  const FT_UInt glyph = FT_Get_Char_Index(face, value);
  // FreeType reports a missing character as glyph 0, which becomes -1 here.
  return glyph ? static_cast<int32_t>(glyph) : -1;
}

// Tries the cases in turn: a substitute without a glyph map goes through Unicode, a CIDFontType0
// font uses the CID as the glyph, and a glyph map is indexed by CID. What remains takes the CID
// directly or asks the selected charmap.
int32_t PdfCidFont::GlyphFromCharCode(uint32_t code) {
  if (!IsEmbedded() && !cid_to_gid_) return SubstituteGlyph(code);
  const uint16_t cid = CidFromCharCode(code);
  FT_Face face = engine_font_.GetFace();
  if (!face) return -1;
  if (cid_font_type0_) return cid;
  if (cid_to_gid_) {
    // The map holds two bytes per CID, high byte first: CID 5 is read from bytes 10 and 11. A CID
    // beyond the end of the data has no glyph.
    const uint32_t at = 2u * cid;
    if (!cid_to_gid_->GetData() || at + 1 >= cid_to_gid_->GetSize()) return -1;
    return cid_to_gid_->GetData()[at] << 8 | cid_to_gid_->GetData()[at + 1];
  }
  // With no code table to link codes to characters, or with a CMap embedded in the file, the CID
  // is taken as the glyph index.
  if ((IsEmbedded() && !cmap_->HasCodeTable()) || cmap_->GetCodeKind() == kCodeKindEmbedded) {
    return cid;
  }
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  if (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE) {
    const WideString text = GetUnicodeText(code);
    return static_cast<int32_t>(FT_Get_Char_Index(face, text.IsEmpty() ? 0 : text[0]));
  }
  // Kept as it has always been read: the CID as a code of the charmap.
  return static_cast<int32_t>(FT_Get_Char_Index(face, cid));
}

int32_t PdfCidFont::GetCharWidthFromFont(uint32_t code) {
  const int32_t glyph = GlyphFromCharCode(code);
  return engine_font_.GetFace() && glyph >= 0 ? engine_font_.GetGlyphWidth(glyph) : 0;
}

// Gives the glyph's box in thousandths of an em, or an all-zero box when there is no face, no
// glyph or the glyph fails to load.
IntRect PdfCidFont::MeasureGlyph(uint32_t code) {
  IntRect box{0, 0, 0, 0};
  FT_Face face = engine_font_.GetFace();
  const int32_t glyph = face ? GlyphFromCharCode(code) : -1;
  if (glyph < 0) return box;
  // Taken after GlyphFromCharCode, which may take and release the same lock itself.
  kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
  // Without scaling the metrics arrive in font units, which ToThousandths expects.
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) != 0) return box;
  const FT_Glyph_Metrics& metrics = face->glyph->metrics;
  box.left = ToThousandths(metrics.horiBearingX);
  box.right = ToThousandths(int64_t{metrics.horiBearingX} + metrics.width);
  box.top = ToThousandths(int64_t{metrics.horiBearingY} + metrics.horiBearingY / 64);
  box.bottom = ToThousandths(int64_t{metrics.horiBearingY} - metrics.height);
  return box;
}

// Boxes of codes below 256 are measured once and kept, including the empty box of a missing glyph.
// They are stored after the Japan1 adjustment, so a cached box needs no further transformation.
void PdfCidFont::GetCharBBox(uint32_t code, IntRect& box, int32_t level) {
  if (code < 256 && boxes_[code].left != kUnmeasured) {
    box = boxes_[code];
    return;
  }
  box = MeasureGlyph(code);
  if (!IsEmbedded() && charset_ == kCharsetJapan1) {
    if (const Japan1VerticalEntry* entry = FindJapan1Vertical(CidFromCharCode(code))) {
      FloatRect rect(static_cast<float>(box.left), static_cast<float>(box.right),
                     static_cast<float>(box.bottom), static_cast<float>(box.top));
      Japan1VerticalMatrix(*entry).TransformRect(rect);
      box = {RoundToInt(rect.left), RoundToInt(rect.top), RoundToInt(rect.right),
             RoundToInt(rect.bottom)};
    }
  }
  if (code < 256) boxes_[code] = box;
}

// For a UCS-2 CMap the code is already the character. Otherwise the charset's CID table decides if
// it has data, even when it answers 0; the code page conversion is used only without such a table.
char32_t PdfCidFont::UnicodeFromCharCode(uint32_t code) const {
  if (!has_descendant_) return 0;
  const int32_t kind = cmap_->GetCodeKind();
  if (kind == kCodeKindUcs2) return static_cast<char16_t>(code);
  if (cid_to_unicode_ && cid_to_unicode_->HasData()) {
    return cid_to_unicode_->UnicodeFromCid(CidFromCharCode(code));
  }
  if (kind >= kCodeKindGB && kind <= kCodeKindKorean) {
    return UnicodeFromCodePageCode(CharsetCodePage(charset_), code);
  }
  return 0;
}

// Returns -1 when the font has no descendant, and 0 when no code is found in the identity search
// or the CMap's kind is not handled.
int32_t PdfCidFont::CharCodeFromUnicode(char16_t unicode) const {
  if (!has_descendant_) return -1;
  const int32_t kind = cmap_->GetCodeKind();
  if (kind == kCodeKindUcs2 || kind == kCodeKindUtf16) return unicode;
  if (kind == kCodeKindIdentity) {
    if (!cid_to_unicode_ || !cid_to_unicode_->HasData()) return 0;
    // With an identity CMap the code equals the CID, so the table is searched in reverse; the
    // lowest matching code wins, and a miss costs 65536 lookups.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      if (cid_to_unicode_->UnicodeFromCid(code) == unicode) return static_cast<int32_t>(code);
    }
    return 0;
  }
  if (kind >= kCodeKindGB && kind <= kCodeKindKorean) {
    return static_cast<int32_t>(CodePageCodeFromUnicode(CharsetCodePage(charset_), unicode));
  }
  return 0;
}
