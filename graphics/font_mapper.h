// Decides which face stands in for a font a document names but does not
// embed: the built-in Symbol and Dingbats faces, an installed system font
// found through the system-font provider, or one of the two built-in
// multiple-master faces (sans and serif) whose design is later fitted to
// the document's widths.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/basic_array.h"
#include "base/byte_string.h"
#include "base/byte_string_array.h"
#include "graphics/builtin_fonts.h"
#include "graphics/font_mapper_base.h"
#include "graphics/system_font_provider.h"

class FontManager;

class FontMapper : public FontMapperBase {
 public:
  explicit FontMapper(FontManager* manager);
  ~FontMapper() override;

  FT_Face ResolveSubstituteFace(ByteStringView name, bool truetype, uint32_t flags,
                                int32_t weight, int32_t italic_angle, int32_t code_page,
                                SubstFontRecord* record) override;

  // Takes `provider`, destroying the one held before.
  void SetSystemFontProvider(SystemFontProvider* provider);

  // Called by the provider while it enumerates: records the face and, for a
  // name with bytes above 128, its PostScript name first as an alias
  // (written with a leading space).
  void AddInstalledFont(ByteStringView name, int32_t charset);

  // The installed face whose normalised name equals `name`'s, searched
  // from the last entry; an alias yields the face after it. Empty when none.
  ByteString FindInstalledFace(ByteStringView name);

  // The first installed face reported with `charset`; empty when none was.
  ByteString FirstFaceOfCharset(int32_t charset) const;

  // The installed list, filled from the provider on first use.
  const ByteStringArray& InstalledFonts();

  FT_Face LoadBuiltinSubstitute(SubstFontRecord* record, int32_t standard_index, int32_t weight,
                                int32_t italic_angle, int32_t style);

  // Removes spaces, "-" and ","; keeps only what stands before a "+" after
  // the first character; lower-cases.
  static ByteString NormaliseFontName(ByteStringView name);

 private:
  void LoadInstalledFonts();
  // The PostScript name (Macintosh Roman, name 6) of the font called `name`.
  ByteString PostScriptNameOf(ByteStringView name);
  FT_Face BuiltinStandardFace(int32_t standard_index);
  // The face of an installed font through the manager's cache; releases `font`.
  FT_Face FaceOfSystemFont(SystemFontHandle font, ByteStringView family, bool bold, bool italic,
                           int32_t charset, int32_t italic_angle, SubstFontRecord* record);
  FT_Face FaceFromFontData(SystemFontHandle font, ByteStringView face_name, bool bold,
                           bool italic);

  FontManager* manager_;
  ByteStringArray installed_fonts_;
  bool installed_loaded_ = false;
  FT_Face sans_multiple_master_ = nullptr;
  FT_Face serif_multiple_master_ = nullptr;
  ByteString last_installed_name_;
  BasicArray charsets_{sizeof(int32_t)};
  ByteStringArray charset_first_faces_;
  SystemFontProvider* provider_ = nullptr;
  FT_Face builtin_faces_[kStandardFontCount] = {};
};
