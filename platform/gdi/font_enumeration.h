// What EnumFontFamiliesExA reports of the installed faces: one listing per
// family and charset, families (with the "@" twins of East Asian faces) in
// byte order. Listings are made of what the table knows of each face
// without reading its file (SystemFace::listed_style).
#pragma once

#include <vector>

#include "platform/gdi/font_data.h"
#include "platform/gdi/font_table.h"

namespace kq {

struct FamilyListing {
  ENUMLOGFONTEXA font;
  NEWTEXTMETRICA metrics;
  DWORD font_type;
};

// An empty `face_name` lists every family, another only the family of that
// name (ignoring ASCII case); DEFAULT_CHARSET every charset, another only it.
std::vector<FamilyListing> ListFamilies(const SystemFaceList& faces, const char* face_name,
                                        BYTE charset);

// The pitch and family bits of a face as a LOGFONT and as a TEXTMETRIC
// state them (a TEXTMETRIC's bit 0 means variable pitch, bit 2 TrueType).
// Of a style that does not know the family, FF_DONTCARE.
BYTE LogFontPitchAndFamily(const FaceStyle& style);
BYTE TextMetricPitchAndFamily(const SystemFace& face);

}  // namespace kq
