// The system-font provider over GDI: installed faces by enumeration, fonts
// made by name, weight and charset (with the East Asian fallbacks Windows
// systems carry), and their data read table by table.
#pragma once

#include "base/byte_string.h"
#include "graphics/system_font_provider.h"
#include "platform/gdi/font_data.h"

class GdiFontProvider final : public SystemFontProvider {
 public:
  GdiFontProvider();

  void Destroy() override;
  bool EnumerateInstalledFonts(FontMapper* mapper) override;
  SystemFontHandle CreateMatchingFont(int32_t weight, bool italic, int32_t charset,
                                      int32_t pitch_and_family, ByteStringView face_name,
                                      bool* standard) override;
  SystemFontHandle LookupFontHandle(ByteStringView face_name) override;
  uint32_t ReadFontTable(SystemFontHandle font, uint32_t tag, uint8_t* buffer,
                         uint32_t size) override;
  bool QueryFaceName(SystemFontHandle font, ByteString* name) override;
  bool QueryCharset(SystemFontHandle font, int32_t* charset) override;
  void ReleaseFontHandle(SystemFontHandle font) override;

  // The first installed entry that begins with `prefix`, byte for byte; an
  // alias that does yields the face after it. Empty when none does.
  ByteString FindInstalledByPrefix(ByteStringView prefix);

 private:
  ~GdiFontProvider() override = default;

  static int OnEnumeratedFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD font_type,
                              LPARAM provider);
  void AddEnumeratedFace(const LOGFONTA& font, const NEWTEXTMETRICA& metrics, DWORD font_type);
  // A device face is taken when it is OpenType: as its listing says, or
  // else as the first bytes of its data say.
  bool IsOpenTypeFace(const LOGFONTA& font, const NEWTEXTMETRICA& metrics);
  bool IsOpenTypeFontData(const LOGFONTA& font);
  HFONT MakeFont(ByteStringView face_name, int32_t weight, bool italic, int32_t charset,
                 int32_t pitch_and_family);
  ByteString SimplifiedChineseFace(const ByteString& name, int32_t weight,
                                   int32_t pitch_and_family);

  HDC dc_;
  FontMapper* mapper_ = nullptr;  // the one being filled by the enumeration
  ByteString last_name_;
  ByteString kai_face_;
  ByteString fang_song_face_;
};
