#include "platform/gdi/face_lookup.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace kq {
namespace {

constexpr char kFallbackFamily[] = "DejaVu Sans";

// The language a character set is written in, which the face must cover.
const char* LanguageOf(int charset) {
  switch (charset) {
    case 128:
      return "ja";
    case 129:
      return "ko";
    case 134:
      return "zh-cn";
    case 136:
      return "zh-tw";
    case 161:
      return "el";
    case 162:
      return "tr";
    case 177:
      return "he";
    case 178:
      return "ar";
    case 204:
      return "ru";
    case 222:
      return "th";
  }
  return "en";
}

int FontconfigWeight(int weight) {
  if (weight <= 0) return FC_WEIGHT_REGULAR;
  return static_cast<int>(FcWeightFromOpenTypeDouble(weight));
}

// fontconfig's configuration, loaded once and kept for the process.
FcConfig* Config() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

// The best face for the family (fontconfig follows its aliases and, for a
// name it does not know, its defaults), only if it covers the language.
bool Match(const std::string& family, int weight, bool italic, const char* language,
           FaceFile* face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FontconfigWeight(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(Config(), pattern, &result);
  bool fits = false;
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* found_family = nullptr;
    int index = 0;
    FcLangSet* languages = nullptr;
    const bool covers = FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
                        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) !=
                            FcLangDifferentLang;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &found_family) == FcResultMatch && covers) {
      face->path = reinterpret_cast<const char*>(file);
      face->index = index;
      face->family = reinterpret_cast<const char*>(found_family);
      fits = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return fits;
}

}  // namespace

FaceFile FindFace(std::string_view family, int weight, bool italic, int charset) {
  static std::mutex mutex;  // fontconfig's calls are not all thread-safe
  std::lock_guard<std::mutex> lock(mutex);
  const char* language = LanguageOf(charset);
  FaceFile face;
  if (!Config()) return face;
  if (!family.empty() && Match(std::string(family), weight, italic, language, &face)) {
    return face;
  }
  if (Match("sans-serif", weight, italic, language, &face)) return face;
  Match(kFallbackFamily, weight, italic, "en", &face);
  return face;
}

}  // namespace kq

// fontconfig loses a few bytes while it parses its own configuration; the
// leak checker of sanitized builds is told not to count a system library's
// losses against every program that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
