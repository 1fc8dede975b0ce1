// The faces GDI knows: read once per process from the fonts fontconfig
// finds on this machine or, when the `font-folders` setting names host
// folders, with FreeType from the font files in those folders only.
// Fontconfig's fonts are not opened: their names, formats and files come
// from its cache, Type 1 faces' style too; a TrueType or OpenType face's
// style is read from its own tables when it is first asked for, and until
// then the cache's weight, slant, spacing and languages list it. FreeType
// reads only the other formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/setting_forms.h"

namespace kq {

// What a face's style tables (OS/2, post) say of it, or FreeType's reading
// of a face without them; or, for a face not read yet, what fontconfig's
// cache says of it.
struct FaceStyle {
  int32_t weight = 400;
  bool italic = false;
  bool serif = false;
  bool family_known = true;  // false: serif or not is not known
  bool fixed_pitch = false;
  // From the code-page bits in the order of the bits; {0} when none is set.
  // From the cache, the charsets of the languages it finds the face covers.
  std::vector<uint8_t> charsets = {0};
};

class SystemFace {
 public:
  // The family for Windows in English, or in the ANSI code page's language
  // when the font has it, in the ANSI code page and at most 31 bytes.
  std::string name;
  uint32_t font_type = 0;    // TRUETYPE_FONTTYPE, DEVICE_FONTTYPE or RASTER_FONTTYPE
  bool data_readable = false;  // an sfnt whose tables GetFontData serves
  std::string file;          // host path
  int32_t face_index = 0;    // within a collection
  bool in_collection = false;

  // A face whose style is known now.
  void SetStyle(FaceStyle style);
  // A TrueType or OpenType face whose style is read from its file's tables
  // when it is first asked for, so that building the table opens no file;
  // `listed` is what fontconfig's cache says of it.
  void ReadStyleOnFirstUse(FaceStyle listed);

  const FaceStyle& style() const;
  // What the table knows of the face without reading its file: its style,
  // or for a face whose style is read late what fontconfig's cache says.
  // Listing families takes this, so that it opens no file.
  const FaceStyle& listed_style() const;
  int32_t weight() const { return style().weight; }
  bool italic() const { return style().italic; }
  bool serif() const { return style().serif; }
  bool fixed_pitch() const { return style().fixed_pitch; }
  const std::vector<uint8_t>& charsets() const { return style().charsets; }

  bool HasCharset(uint8_t charset) const;

 private:
  struct LateStyle;
  FaceStyle style_;
  // Shared by copies of the face: its file is read once.
  std::shared_ptr<LateStyle> late_style_;
};

// The faces in byte order of their names, then by weight and italic (of a
// face whose style is not read yet, as fontconfig's cache gives them),
// readable data first, and file.
using SystemFaceList = std::vector<SystemFace>;

// The current table; built again only when `font-folders` or
// `ansi-code-page` changed since the last build.
std::shared_ptr<const SystemFaceList> CurrentSystemFaces();

// The faces the last build of the table opened with FreeType; the others
// came from fontconfig's cache.
size_t FacesOpenedByLastBuild();

// Every opening of an installed font file so far: by the table's build,
// a face's style read on first use, GetFontData and the fonts drawn.
size_t FontFilesOpened();
void CountFontFileOpened();

// Whether the charsets hold one of the East Asian code pages, whose faces
// have "@" twins.
bool HasVerticalCharset(const std::vector<uint8_t>& charsets);

// The Windows charset of each OS/2 code-page bit (bits 0 to 31 of the first
// range), 0 (unused) for the bits that have none other than bit 0.
std::vector<uint8_t> CharsetsOfCodePageBits(uint32_t code_page_range1);

}  // namespace kq
