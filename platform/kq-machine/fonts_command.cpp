/*
 * Lists fonts as tab-separated lines in one of two ways. Without an operand it has GDI enumerate
 * the families on a display context, so it shows what a program asking GDI would be told. With
 * --files it walks the platform's table of faces instead and needs no device context.
 */
#include <cstdio>
#include <string>

#include "platform/gdi/font_data.h"
#include "platform/gdi/font_table.h"
#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/refusal.h"

namespace kq_machine {
namespace {

const char* FontTypeWord(DWORD font_type) {
  switch (font_type) {
    case TRUETYPE_FONTTYPE: return "TrueType";
    case DEVICE_FONTTYPE: return "device";
    default: return "raster";
  }
}

int PrintFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD font_type, LPARAM) {
  std::printf("%s\t%d\t%s\n", font->lfFaceName, font->lfCharSet, FontTypeWord(font_type));
  // A nonzero result asks GDI to go on; 0 would end the list after this family.
  return 1;
}

void PrintFaces() {
  for (const kq::SystemFace& face : *kq::CurrentSystemFaces()) {
    std::string charsets;
    for (uint8_t charset : face.charsets()) {
      if (!charsets.empty()) charsets += ',';
      charsets += std::to_string(charset);
    }
    std::string file = face.file;
    // The index tells apart faces that share a file: face 1 of "a.ttc" is shown as "a.ttc#1".
    if (face.in_collection) file += "#" + std::to_string(face.face_index);
    std::printf("%s\t%d\t%d\t%s\t%s\t%s\n", face.name.c_str(), face.weight(), face.italic() ? 1 : 0,
                charsets.c_str(), FontTypeWord(face.font_type), file.c_str());
  }
}

}  // namespace

int RunFonts(const std::vector<std::string>& operands) {
  const bool files = operands.size() == 1 && operands[0] == "--files";
  if (!operands.empty() && !files) return UsageError("'fonts' takes only --files");
  std::string error;
  if (!CheckMachineStores(&error)) return Refuse(error);
  if (files) {
    PrintFaces();
    return kSuccess;
  }
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  LOGFONTA all = {};
  // DEFAULT_CHARSET with the empty face name left by the zeroed structure asks for every family in
  // every charset, so a family can appear on several lines, one for each charset.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &all, PrintFamily, 0, 0);
  DeleteDC(dc);
  return kSuccess;
}

}  // namespace kq_machine
