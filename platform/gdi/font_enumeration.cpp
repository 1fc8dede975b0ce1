#include "platform/gdi/font_enumeration.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace kq {
namespace {

constexpr BYTE kTextMetricVariablePitch = 0x01;
constexpr BYTE kTextMetricTrueType = 0x04;

struct Family {
  std::string name;
  const SystemFace* face;         // the one closest to a regular upright face
  std::vector<uint8_t> charsets;  // of every face, in the order first met
};

bool IsCloserToRegular(const SystemFace& a, const SystemFace& b) {
  const auto distance = [](const SystemFace& face) {
    const int32_t weight = face.weight();
    return (weight > 400 ? weight - 400 : 400 - weight) + (face.italic() ? 1000 : 0);
  };
  return distance(a) < distance(b);
}

std::vector<Family> GroupFamilies(const SystemFaceList& faces) {
  std::vector<Family> families;
  for (const SystemFace& face : faces) {
    // The table is sorted by name, so a family's faces stand together.
    if (families.empty() || families.back().name != face.name) {
      families.push_back({face.name, &face, {}});
    } else if (IsCloserToRegular(face, *families.back().face)) {
      families.back().face = &face;
    }
    std::vector<uint8_t>& charsets = families.back().charsets;
    for (uint8_t charset : face.charsets()) {
      if (std::find(charsets.begin(), charsets.end(), charset) == charsets.end()) {
        charsets.push_back(charset);
      }
    }
  }
  const size_t count = families.size();
  for (size_t i = 0; i < count; ++i) {
    if (families[i].face->HasVerticalTwin()) {
      Family twin = families[i];
      twin.name.insert(0, 1, '@');
      families.push_back(std::move(twin));
    }
  }
  std::sort(families.begin(), families.end(),
            [](const Family& a, const Family& b) { return a.name < b.name; });
  return families;
}

FamilyListing Listing(const Family& family, uint8_t charset) {
  const SystemFace& face = *family.face;
  FamilyListing listing = {};
  LOGFONTA& font = listing.font.elfLogFont;
  font.lfWeight = face.weight();
  font.lfItalic = face.italic() ? 1 : 0;
  font.lfCharSet = charset;
  font.lfPitchAndFamily = LogFontPitchAndFamily(face);
  std::strncpy(font.lfFaceName, family.name.c_str(), LF_FACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(listing.font.elfFullName), family.name.c_str(),
               LF_FULLFACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(listing.font.elfStyle),
               face.weight() >= 600 ? "Bold" : "Regular", LF_FACESIZE - 1);
  listing.metrics.tmWeight = face.weight();
  listing.metrics.tmItalic = font.lfItalic;
  listing.metrics.tmCharSet = charset;
  listing.metrics.tmPitchAndFamily = TextMetricPitchAndFamily(face);
  listing.font_type = face.font_type;
  return listing;
}

}  // namespace

std::vector<FamilyListing> ListFamilies(const SystemFaceList& faces, const char* face_name,
                                        BYTE charset) {
  std::vector<FamilyListing> listings;
  for (const Family& family : GroupFamilies(faces)) {
    if (face_name[0] != '\0' && strcasecmp(face_name, family.name.c_str()) != 0) continue;
    for (uint8_t family_charset : family.charsets) {
      if (charset == DEFAULT_CHARSET || charset == family_charset) {
        listings.push_back(Listing(family, family_charset));
      }
    }
  }
  return listings;
}

BYTE LogFontPitchAndFamily(const SystemFace& face) {
  const BYTE family = face.fixed_pitch() ? FF_MODERN : face.serif() ? FF_ROMAN : FF_SWISS;
  return family | (face.fixed_pitch() ? FIXED_PITCH : VARIABLE_PITCH);
}

BYTE TextMetricPitchAndFamily(const SystemFace& face) {
  BYTE bits = LogFontPitchAndFamily(face) & 0xF0;
  if (!face.fixed_pitch()) bits |= kTextMetricVariablePitch;
  if (face.font_type == TRUETYPE_FONTTYPE) bits |= kTextMetricTrueType;
  return bits;
}

}  // namespace kq
