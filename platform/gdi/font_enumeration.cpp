/*
 * Turns the table of installed faces into the listings an enumeration reports. ListFamilies has
 * GroupFamilies merge neighbouring faces of one name into a Family, then makes one Listing for
 * each charset that passes the caller's filters. A Family only points at its representative face
 * in the caller's list, while the listings hold copies of the names and numbers. The pitch and
 * family helpers at the end serve these listings and are also callable on their own.
 */
#include "platform/gdi/font_enumeration.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace kq {
namespace {

constexpr BYTE kTextMetricVariablePitch = 0x01;
constexpr BYTE kTextMetricTrueType = 0x04;

// Only the family bits are taken over from the LOGFONT form, because bit 0 means the opposite
// there: FIXED_PITCH is 1, while here 1 marks variable pitch. A fixed-pitch TrueType face thus
// gets FF_MODERN and the TrueType bit alone.
BYTE TextMetricBits(const FaceStyle& style, uint32_t font_type) {
  BYTE bits = LogFontPitchAndFamily(style) & 0xF0;
  if (!style.fixed_pitch) bits |= kTextMetricVariablePitch;
  if (font_type == TRUETYPE_FONTTYPE) bits |= kTextMetricTrueType;
  return bits;
}

// `face` points into the list given to GroupFamilies, so a Family must not outlive that list.
struct Family {
  std::string name;
  const SystemFace* face;         // the one closest to a regular upright face
  std::vector<uint8_t> charsets;  // of every face, in the order first met
  bool opentype_data = false;     // a face of the family has OpenType data
};

// Italic weighs more than ordinary differences in weight: an upright 900 is at distance 500, an
// italic 400 at 1000. On a tie neither is closer, so GroupFamilies keeps the face it met first.
bool IsCloserToRegular(const SystemFace& a, const SystemFace& b) {
  const auto distance = [](const SystemFace& face) {
    const FaceStyle& style = face.listed_style();
    const int32_t weight = style.weight;
    return (weight > 400 ? weight - 400 : 400 - weight) + (style.italic ? 1000 : 0);
  };
  return distance(a) < distance(b);
}

std::vector<Family> GroupFamilies(const SystemFaceList& faces) {
  std::vector<Family> families;
  for (const SystemFace& face : faces) {
    // The table is sorted by name, so a family's faces stand together.
    if (families.empty() || families.back().name != face.name) {
      families.push_back({face.name, &face, {}, false});
    } else if (IsCloserToRegular(face, *families.back().face)) {
      families.back().face = &face;
    }
    // Gathered over all faces of the family, since the representative face may be one without
    // readable data.
    families.back().opentype_data = families.back().opentype_data || face.data_readable;
    std::vector<uint8_t>& charsets = families.back().charsets;
    for (uint8_t charset : face.listed_style().charsets) {
      if (std::find(charsets.begin(), charsets.end(), charset) == charsets.end()) {
        charsets.push_back(charset);
      }
    }
  }
  // The count is taken before twins are appended, so no twin gets a twin of its own. The loop uses
  // indexes because push_back may move the elements.
  const size_t count = families.size();
  for (size_t i = 0; i < count; ++i) {
    if (HasVerticalCharset(families[i].face->listed_style().charsets)) {
      Family twin = families[i];
      twin.name.insert(0, 1, '@');
      families.push_back(std::move(twin));
    }
  }
  // Twins were appended at the end and must be sorted in; "@" comes after the digits and before
  // the letters in byte order.
  std::sort(families.begin(), families.end(),
            [](const Family& a, const Family& b) { return a.name < b.name; });
  return families;
}

// The kind of face the enumeration's metrics name. A family installed both
// as Type 1 and as OpenType fonts is OpenType: fonts made of it can read
// the OpenType faces' data.
DWORD NewTextMetricFlags(const Family& family) {
  if (family.face->font_type == TRUETYPE_FONTTYPE) return NTM_TT_OPENTYPE;
  if (family.face->font_type != DEVICE_FONTTYPE) return 0;
  return family.opentype_data ? NTM_PS_OPENTYPE : NTM_TYPE1;
}

FamilyListing Listing(const Family& family, uint8_t charset) {
  const SystemFace& face = *family.face;
  const FaceStyle& style = face.listed_style();
  FamilyListing listing = {};
  LOGFONTA& font = listing.font.elfLogFont;
  font.lfWeight = style.weight;
  font.lfItalic = style.italic ? 1 : 0;
  font.lfCharSet = charset;
  font.lfPitchAndFamily = LogFontPitchAndFamily(style);
  // The listing starts zeroed and each copy stops one byte short, so a name too long is cut but
  // still terminated.
  std::strncpy(font.lfFaceName, family.name.c_str(), LF_FACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(listing.font.elfFullName), family.name.c_str(),
               LF_FULLFACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(listing.font.elfStyle),
               style.weight >= 600 ? "Bold" : "Regular", LF_FACESIZE - 1);
  listing.metrics.tmWeight = style.weight;
  listing.metrics.tmItalic = font.lfItalic;
  listing.metrics.tmCharSet = charset;
  listing.metrics.tmPitchAndFamily = TextMetricBits(style, face.font_type);
  listing.metrics.ntmFlags = NewTextMetricFlags(family);
  listing.font_type = face.font_type;
  return listing;
}

}  // namespace

std::vector<FamilyListing> ListFamilies(const SystemFaceList& faces, const char* face_name,
                                        BYTE charset) {
  std::vector<FamilyListing> listings;
  for (const Family& family : GroupFamilies(faces)) {
    // The "@" is part of a twin's name, so asking for the plain name does not list the twin.
    if (face_name[0] != '\0' && strcasecmp(face_name, family.name.c_str()) != 0) continue;
    for (uint8_t family_charset : family.charsets) {
      if (charset == DEFAULT_CHARSET || charset == family_charset) {
        listings.push_back(Listing(family, family_charset));
      }
    }
  }
  return listings;
}

// Fixed pitch decides first: a fixed-pitch face is FF_MODERN even when it has serifs or its family
// is not known.
BYTE LogFontPitchAndFamily(const FaceStyle& style) {
  const BYTE family = style.fixed_pitch     ? FF_MODERN
                      : !style.family_known ? FF_DONTCARE
                      : style.serif         ? FF_ROMAN
                                            : FF_SWISS;
  return family | (style.fixed_pitch ? FIXED_PITCH : VARIABLE_PITCH);
}

// Works from style(), where the enumeration uses listed_style().
BYTE TextMetricPitchAndFamily(const SystemFace& face) {
  return TextMetricBits(face.style(), face.font_type);
}

}  // namespace kq
