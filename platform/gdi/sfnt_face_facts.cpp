#include "platform/gdi/sfnt_face_facts.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/byte_order.h"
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
constexpr size_t kOs2Wanted = kOs2CodePages + 8;
// fsSelection: italic, bold, oblique (read as italic, as FreeType does).
constexpr uint16_t kSelectionItalic = 1, kSelectionBold = 32, kSelectionOblique = 512;
constexpr size_t kPostFixedPitch = 12;
constexpr size_t kPostWanted = kPostFixedPitch + 4;

const uint8_t* Bytes(const std::string& table) {
  return reinterpret_cast<const uint8_t*>(table.data());
}

DWORD Tag(const char letters[4]) {
  DWORD tag = 0;
  std::memcpy(&tag, letters, 4);  // memory order, as GetFontData wants it
  return tag;
}

// Whether the face's data starts with an sfnt version (a collection's
// face included).
bool IsSfntVersion(std::string_view version) {
  return version == std::string_view("\0\1\0\0", 4) || version == "OTTO" || version == "true";
}

}  // namespace

bool ReadSfntStyle(const SystemFace& face, FaceStyle* style) {
  const TablePrefix prefixes[] = {{0, 4}, {Tag("OS/2"), kOs2Wanted}, {Tag("post"), kPostWanted}};
  std::string tables[3];
  if (!ReadFontFileTables(face, prefixes, 3, tables) || !IsSfntVersion(tables[0])) return false;
  const std::string& os2 = tables[1];
  const std::string& post = tables[2];
  if (os2.size() < kOs2VersionZeroSize || post.size() < kPostWanted) return false;
  const uint16_t version = LoadBigEndian16(Bytes(os2));
  // FreeType drops an OS/2 table too short for its version.
  if (version == 0xFFFF || (version >= 1 && os2.size() < kOs2Wanted)) return false;

  const uint16_t selection = LoadBigEndian16(Bytes(os2) + kOs2Selection);
  style->italic = (selection & (kSelectionItalic | kSelectionOblique)) != 0;
  const uint16_t weight_class = LoadBigEndian16(Bytes(os2) + kOs2WeightClass);
  style->weight = weight_class >= 1 && weight_class <= 1000 ? weight_class
                  : (selection & kSelectionBold)            ? 700
                                                             : 400;
  style->fixed_pitch = LoadBigEndian32(Bytes(post) + kPostFixedPitch) != 0;
  const uint8_t* panose = Bytes(os2) + kOs2Panose;
  style->serif = panose[0] == 2 && panose[1] >= 2 && panose[1] <= 10;
  style->charsets =
      CharsetsOfCodePageBits(version >= 1 ? LoadBigEndian32(Bytes(os2) + kOs2CodePages) : 0);
  return true;
}

}  // namespace kq
