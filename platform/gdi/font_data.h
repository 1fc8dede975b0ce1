// GDI fonts over the fonts installed on this machine: the face name and the
// font file data of the font selected into a device context, and the
// enumeration of installed families. Logical fonts and their metrics are
// declared in fonts.h; the installed faces come from font_table.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/windows_types.h"
#include "platform/gdi/fonts.h"

constexpr DWORD RASTER_FONTTYPE = 1;
constexpr DWORD DEVICE_FONTTYPE = 2;
constexpr DWORD TRUETYPE_FONTTYPE = 4;

constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};

// The metrics the enumeration hands its callback, a TEXTMETRICA followed by
// the face's kind: an OpenType face with PostScript outlines (reported as a
// device face) says so here, so that its data need not be read to know it.
constexpr DWORD NTM_PS_OPENTYPE = 0x00020000;
constexpr DWORD NTM_TT_OPENTYPE = 0x00040000;
constexpr DWORD NTM_TYPE1 = 0x00100000;
struct NEWTEXTMETRICA : TEXTMETRICA {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

// The enumeration hands the callback an ENUMLOGFONTEXA and a NEWTEXTMETRICA
// through their first members.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD font_type,
                              LPARAM data);

// The face name of the font selected into `dc`, the face chosen rather than
// the one asked for; the bytes copied without the terminator, at most
// `size` - 1. With a null buffer, the length with the terminator.
int GetTextFaceA(HDC dc, int size, LPSTR face_name);

// Font data of the font selected into `dc`. `table` is the tag with its
// letters in memory order; 0 gives the data from the face's table directory
// to the end of its file, "ttcf" the whole collection (GDI_ERROR for a single
// font). With a null buffer or a size of 0, the bytes from `offset` to the
// end; else those bytes copied up to `size`. GDI_ERROR for an offset past
// the end, a table the face lacks, or a face whose data cannot be read.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);

// With DEFAULT_CHARSET and an empty face name, one call per family and
// charset, families in byte order; a face name limits it to that family, a
// charset to that charset. Stops when the callback returns 0, whose value
// it returns; else the last callback's value (1 when there was none).
int EnumFontFamiliesExA(HDC dc, LOGFONTA* font, FONTENUMPROCA callback, LPARAM data,
                        DWORD flags);

namespace kq {

// The logical fonts alive in this process, stock fonts aside, for tests
// that check that nothing leaks.
size_t LiveFontObjectCount();

}  // namespace kq
