#include "platform/gdi/sfnt_face_facts.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/gdi/font_data.h"
#include "platform/gdi/font_file_data.h"

namespace kq {
namespace {

// OS/2: the fields the table keeps, by offset.
constexpr size_t kOs2WeightClass = 4;
constexpr size_t kOs2Panose = 32;
constexpr size_t kOs2Selection = 62;
constexpr size_t kOs2CodePages = 78;  // version 1 and later
constexpr size_t kOs2VersionZeroSize = 78;
// fsSelection: italic, bold, oblique (read as italic, as FreeType does).
constexpr uint16_t kSelectionItalic = 1, kSelectionBold = 32, kSelectionOblique = 512;
constexpr size_t kPostFixedPitch = 12;
constexpr uint16_t kWindowsPlatform = 3, kFamilyNameId = 1, kEnglishUnitedStates = 0x0409;

uint16_t Read16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                               static_cast<uint8_t>(bytes[at + 1]));
}

uint32_t Read32(const std::string& bytes, size_t at) {
  return uint32_t{Read16(bytes, at)} << 16 | Read16(bytes, at + 2);
}

DWORD Tag(const char letters[4]) {
  DWORD tag = 0;
  std::memcpy(&tag, letters, 4);  // memory order, as GetFontData wants it
  return tag;
}

// The table's bytes; empty when the face has none.
std::string Table(const SystemFace& face, const char letters[4]) {
  const DWORD size = ReadFontFileData(face, Tag(letters), 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return {};
  std::string bytes(size, '\0');
  if (ReadFontFileData(face, Tag(letters), 0, bytes.data(), size) != size) return {};
  return bytes;
}

// The family (name 1) of Windows names in `language`, as UTF-16; empty when none.
std::u16string WindowsFamily(const std::string& names, uint16_t language) {
  if (names.size() < 6) return {};
  const size_t count = Read16(names, 2);
  const size_t strings = Read16(names, 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 6 + 12 * i;
    if (record + 12 > names.size()) return {};
    if (Read16(names, record) != kWindowsPlatform || Read16(names, record + 4) != language ||
        Read16(names, record + 6) != kFamilyNameId) {
      continue;
    }
    const size_t length = Read16(names, record + 8);
    const size_t start = strings + Read16(names, record + 10);
    if (start + length > names.size()) continue;  // FreeType passes over it too
    std::u16string text;
    for (size_t at = 0; at + 1 < length; at += 2) {
      text.push_back(static_cast<char16_t>(Read16(names, start + at)));
    }
    if (!text.empty()) return text;
  }
  return {};
}

// Whether the face's data starts with an sfnt version (a collection's
// face included).
bool IsSfnt(const SystemFace& face) {
  char start[4];
  if (ReadFontFileData(face, 0, 0, start, sizeof start) != sizeof start) return false;
  const std::string_view version(start, sizeof start);
  return version == std::string_view("\0\1\0\0", 4) || version == "OTTO" || version == "true";
}

}  // namespace

bool DescribeFromSfntTables(uint16_t language, SystemFace* face, std::u16string* family) {
  if (!IsSfnt(*face)) return false;
  const std::string os2 = Table(*face, "OS/2");
  const std::string names = Table(*face, "name");
  const std::string post = Table(*face, "post");
  if (os2.size() < kOs2VersionZeroSize || names.empty() || post.size() < kPostFixedPitch + 4) {
    return false;
  }
  const uint16_t version = Read16(os2, 0);
  // FreeType drops an OS/2 table too short for its version.
  if (version == 0xFFFF || (version >= 1 && os2.size() < kOs2CodePages + 8)) return false;
  family->clear();
  if (language != 0) *family = WindowsFamily(names, language);
  if (family->empty()) *family = WindowsFamily(names, kEnglishUnitedStates);
  if (family->empty()) return false;

  const uint16_t selection = Read16(os2, kOs2Selection);
  face->italic = (selection & (kSelectionItalic | kSelectionOblique)) != 0;
  const uint16_t weight_class = Read16(os2, kOs2WeightClass);
  face->weight = weight_class >= 1 && weight_class <= 1000 ? weight_class
                 : (selection & kSelectionBold)            ? 700
                                                            : 400;
  face->fixed_pitch = Read32(post, kPostFixedPitch) != 0;
  const auto panose = [&](size_t at) { return static_cast<uint8_t>(os2[kOs2Panose + at]); };
  face->serif = panose(0) == 2 && panose(1) >= 2 && panose(1) <= 10;
  face->charsets = CharsetsOfCodePageBits(version >= 1 ? Read32(os2, kOs2CodePages) : 0);

  // A collection's header counts its faces.
  const DWORD collection = ReadFontFileData(*face, Tag("ttcf"), 0, nullptr, 0);
  face->in_collection = face->face_index > 0;
  if (collection != GDI_ERROR && collection >= 12) {
    char header[12];
    if (ReadFontFileData(*face, Tag("ttcf"), 0, header, sizeof header) != sizeof header) {
      return false;
    }
    face->in_collection = face->in_collection ||
                          Read32(std::string(header, sizeof header), 8) > 1;
  }
  return true;
}

}  // namespace kq
