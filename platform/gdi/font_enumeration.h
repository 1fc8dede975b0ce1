// What EnumFontFamiliesExA reports of the installed faces: one listing per
// family and charset, families (with the "@" twins of East Asian faces) in
// byte order.
#pragma once

#include <vector>

#include "platform/gdi/font_data.h"
#include "platform/gdi/font_table.h"

namespace kq {

struct FamilyListing {
  ENUMLOGFONTEXA font;
  TEXTMETRICA metrics;
  DWORD font_type;
};

// An empty `face_name` lists every family, another only the family of that
// name (ignoring ASCII case); DEFAULT_CHARSET every charset, another only it.
std::vector<FamilyListing> ListFamilies(const SystemFaceList& faces, const char* face_name,
                                        BYTE charset);

// The pitch and family bits of a face as a LOGFONT and as a TEXTMETRIC
// state them (a TEXTMETRIC's bit 0 means variable pitch, bit 2 TrueType).
BYTE LogFontPitchAndFamily(const SystemFace& face);
BYTE TextMetricPitchAndFamily(const SystemFace& face);

}  // namespace kq
