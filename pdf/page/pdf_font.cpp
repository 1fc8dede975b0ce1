/*
 * Creates fonts from their dictionaries and holds what the font kinds share: descriptor values,
 * the embedded program and the translation between codes and Unicode. Load picks a class by
 * Subtype, gives it the dictionary and then runs LoadFont, which reads BaseFont before the class's
 * own Load. Text queries in both directions try the ToUnicode map first and fall back to the
 * class's encoding methods. Stock fonts pass through the same Load, with a dictionary made here.
 */
#include "pdf/page/pdf_font.h"

#include <cstring>

#include "graphics/standard_fonts.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_scalars.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/cid_font.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/font_code_converter.h"
#include "pdf/page/page_module.h"
#include "pdf/page/to_unicode_map.h"
#include "pdf/page/truetype_font.h"
#include "pdf/page/type1_font.h"
#include "pdf/page/type3_font.h"
#include "platform/text/code_page.h"

namespace {

// GBK names of five Chinese faces that documents give as TrueType fonts
// but that are composite fonts on Chinese systems.
bool IsChineseFaceName(const ByteString& base_font) {
  static const uint8_t kNames[5][4] = {{0xCB, 0xCE, 0xCC, 0xE5},
                                       {0xBF, 0xAC, 0xCC, 0xE5},
                                       {0xBA, 0xDA, 0xCC, 0xE5},
                                       {0xB7, 0xC2, 0xCB, 0xCE},
                                       {0xD0, 0xC2, 0xCB, 0xCE}};
  // The comparison reads four bytes, so shorter names must be turned away first. Only the start of
  // the name has to match, so a name with a suffix counts too.
  if (base_font.GetLength() < 4) return false;
  for (const auto& name : kNames) {
    if (std::memcmp(base_font.GetCStr(), name, 4) == 0) return true;
  }
  return false;
}

// Treats the font as composite only when the system's ANSI code page is simplified (936) or
// traditional (950) Chinese and the descriptor has no FontFile2. With an embedded TrueType program
// the font stays a simple one.
bool IsChineseTrueTypeComposite(const PdfDictionary* font_dict) {
  const UINT code_page = GetACP();
  if (code_page != 936 && code_page != 950) return false;
  if (!IsChineseFaceName(font_dict->GetString("BaseFont"))) return false;
  const PdfDictionary* descriptor = font_dict->GetDict("FontDescriptor");
  return !descriptor || !descriptor->KeyExist("FontFile2");
}

}  // namespace

PdfFont::PdfFont(int32_t font_type)
    : code_converter_(new FontCodeConverter(this)), font_type_(font_type) {
  if (!code_converter_) FatalOutOfMemory("font code converter");
}

// The dictionary and the font file stream are not deleted here: the first is not owned, the second
// belongs to the document's cache.
PdfFont::~PdfFont() {
  delete to_unicode_;
  delete code_converter_;
}

PdfFont* PdfFont::Load(PdfDocument* document, PdfDictionary* font_dict) {
  if (!font_dict) return nullptr;
  const ByteString subtype = font_dict->GetString("Subtype");
  PdfFont* font = nullptr;
  if (subtype == "TrueType") {
    if (IsChineseTrueTypeComposite(font_dict)) {
      font = new PdfCidFont();
    } else {
      font = new PdfTrueTypeFont();
    }
  } else if (subtype == "Type3") {
    font = new PdfType3Font();
  } else if (subtype == "Type0") {
    font = new PdfCidFont();
  } else {
    // Every other Subtype, a missing one included, is read as Type 1.
    font = new PdfType1Font();
  }
  if (!font) return nullptr;
  // Must come before LoadFont, which reads font_dict_ at once.
  font->SetFontDict(document, font_dict);
  if (!font->LoadFont()) {
    delete font;
    return nullptr;
  }
  return font;
}

bool PdfFont::LoadFont() {
  base_font_ = font_dict_->GetString("BaseFont");
  return Load();
}

PdfFont* PdfFont::GetStockFont(ByteStringView name) {
  ByteString standard_name(name);
  const int32_t index = StandardFontIndexOf(&standard_name);
  PageModule* module = PageModule::Current();
  if (index < 0 || !module) return nullptr;
  FontGlobals* globals = module->GetFontGlobals();
  if (PdfFont* font = globals->GetStockFont(index)) return font;
  auto* dict = new PdfDictionary();
  if (!dict) return nullptr;
  dict->SetAtName("Type", "Font");
  dict->SetAtName("Subtype", "Type1");
  dict->SetAtName("BaseFont", standard_name);
  dict->SetAtName("Encoding", "WinAnsiEncoding");
  PdfFont* font = Load(nullptr, dict);
  if (!font) {
    // Load leaves the dictionary to its caller even when it fails, so it is released here. After a
    // successful load it has to stay alive, because the font keeps pointing to it.
    PdfObject::Release(dict);
    return nullptr;
  }
  globals->SetStockFont(index, font);
  return font;
}

void PdfFont::LoadFontDescriptor(const PdfDictionary* descriptor) {
  // Without Flags a standard font keeps the flags its kind gives it.
  flags_ = static_cast<uint32_t>(
      descriptor->GetIntegerWithDefault("Flags", static_cast<int32_t>(flags_)));
  const int32_t italic_angle = descriptor->GetInteger("ItalicAngle");
  // Only a negative angle is kept, and it marks the font italic even when Flags does not: -12
  // gives italic_angle_ -12 and sets kItalic. Zero or a positive angle changes neither.
  if (italic_angle < 0) {
    italic_angle_ = italic_angle;
    flags_ |= kItalic;
  }
  stem_v_ = descriptor->GetInteger("StemV");
  ascent_ = descriptor->GetInteger("Ascent");
  descent_ = descriptor->GetInteger("Descent");
  // Some writers give the descent as a positive distance.
  if (descent_ > 10) descent_ = -descent_;
  const PdfArray* box = descriptor->GetArray("FontBBox");
  if (box && box->GetCount() >= 4) {
    // The PDF array runs left, bottom, right, top, while the rectangle takes the top second and
    // the bottom last. For example, [-100 -200 1000 900] becomes {-100, 900, 1000, -200}.
    font_box_ = {box->GetInteger(0), box->GetInteger(3), box->GetInteger(2), box->GetInteger(1)};
  }
  const PdfStream* program = nullptr;
  // The first key that holds a stream wins, and the others are not looked at.
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    program = descriptor->GetStream(key);
    if (program) break;
  }
  DocResourceCache* cache = DocResourceCache::Of(document_);
  if (!program || !cache) return;
  font_file_ = cache->GetFontFileStream(program);
  if (!font_file_) return;
  // Clearing the pointer on failure also makes IsEmbedded report false. The stream itself remains
  // with the cache.
  if (font_file_->GetSize() == 0 ||
      !engine_font_.LoadEmbedded(font_file_->GetData(), font_file_->GetSize())) {
    font_file_ = nullptr;  // drawn by a substitute instead
  }
}

const ToUnicodeMap* PdfFont::GetToUnicodeMap() {
  if (to_unicode_loaded_) return to_unicode_;
  // Set before anything can fail, so that a missing, unusable or empty map is not looked for again
  // on each query.
  to_unicode_loaded_ = true;
  const PdfObject* entry = font_dict_ ? font_dict_->GetElementValue("ToUnicode") : nullptr;
  if (!entry) return nullptr;
  const PdfStream* stream = entry->AsStream();
  const ByteString name = entry->type() == kPdfName ? entry->GetString() : ByteString();
  const bool identity = name == "Identity-H" || name == "Identity-V";
  if (!stream && !identity) return nullptr;
  to_unicode_ = new ToUnicodeMap();
  if (!to_unicode_) return nullptr;
  if (identity) {
    to_unicode_->SetIdentity();
  } else {
    to_unicode_->Load(stream);
  }
  // A map without entries leaves the font's own reading of its codes.
  if (to_unicode_->IsEmpty()) {
    delete to_unicode_;
    to_unicode_ = nullptr;
  }
  return to_unicode_;
}

WideString PdfFont::GetUnicodeText(uint32_t code) {
  // A code the map does not hold is read as if there were no map.
  if (const ToUnicodeMap* map = GetToUnicodeMap()) {
    WideString text = map->Lookup(code);
    if (!text.IsEmpty()) return text;
  }
  const char32_t unicode = UnicodeFromCharCode(code);
  if (unicode == 0) return WideString();
  if (unicode <= 0xFFFF) return WideString(static_cast<char16_t>(unicode));
  // A character past the first plane (a glyph named u1F600) is a surrogate
  // pair in UTF-16.
  const char32_t offset = unicode - 0x10000;
  // The offset's upper ten bits go into the first unit and the lower ten into the second. U+1F600
  // has offset 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
  const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (offset >> 10)),
                            static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
  return WideString(pair, 2);
}

int32_t PdfFont::GetCharCode(char16_t unicode) {
  if (const ToUnicodeMap* map = GetToUnicodeMap()) {
    const int64_t code = map->ReverseLookup(unicode);
    // The map's codes are unsigned 32-bit values but the result is signed, with -1 for none. A
    // code above INT32_MAX cannot be returned, so the encoding is asked instead.
    if (code >= 0 && code <= INT32_MAX) return static_cast<int32_t>(code);
  }
  return CharCodeFromUnicode(unicode);
}

ByteString PdfFont::EncodeText(const WideString& text) {
  ByteString bytes;
  const int32_t length = text.GetLength();
  if (length == 0) return bytes;
  // Codes are at most four bytes.
  char* buffer = bytes.GetBuffer(length * 4);
  int32_t size = 0;
  for (int32_t i = 0; i < length; ++i) {
    // A character the font cannot show is left out rather than written as
    // some other character.
    const int32_t code = GetCharCode(text[i]);
    if (code >= 0) size += AppendChar(buffer + size, static_cast<uint32_t>(code));
  }
  // Cuts the string from its worst-case size to the bytes written, which may be none.
  bytes.ReleaseBuffer(size);
  return bytes;
}

void PdfFont::AppendCharCode(ByteString& string, uint32_t code) const {
  char bytes[4];
  const int32_t size = AppendChar(bytes, code);
  string += ByteString(bytes, size);
}
