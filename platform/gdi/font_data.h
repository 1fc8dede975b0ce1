// GDI fonts over the fonts installed on this machine: logical fonts made by
// name, weight, italic and charset, selected into a device context, their
// metrics, their font files' data, and the enumeration of installed
// families. The installed faces come from font_table.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/windows_types.h"
#include "platform/gdi/gdi.h"

struct HFONT__;
using HFONT = HFONT__*;
using LPARAM = intptr_t;

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr DWORD RASTER_FONTTYPE = 1;
constexpr DWORD DEVICE_FONTTYPE = 2;
constexpr DWORD TRUETYPE_FONTTYPE = 4;

constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// The enumeration hands the callback an ENUMLOGFONTEXA and a TEXTMETRICA.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD font_type,
                              LPARAM data);

// The installed face that serves a logical font is chosen when the font is
// made: the family equal ignoring ASCII case among the faces with the
// charset (any for DEFAULT_CHARSET), the nearest weight, then the italic
// flag; else the first face with the charset (a serif one first for
// FF_ROMAN, a fixed-pitch one for FIXED_PITCH); else the first face. Null,
// with ERROR_INVALID_PARAMETER, without a face name terminated within
// LF_FACESIZE or when no face is installed.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face_name);

// Only fonts, into a display context; returns the font selected before (a
// stock font at first) or null.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// The face name of the font selected into `dc`, the face chosen rather than
// the one asked for; the bytes copied without the terminator, at most
// `size` - 1. With a null buffer, the length with the terminator.
int GetTextFaceA(HDC dc, int size, LPSTR face_name);

// tmCharSet is the charset asked for when the face has it, else its first.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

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

// Fonts for DeleteObject: false when `object` is no font. A font selected
// into a device context is not deleted (*deleted FALSE).
bool DeleteFontObject(HGDIOBJ object, BOOL* deleted);

// Device contexts that go drop their font selection.
void ForgetFontSelection(HDC dc);

// The logical fonts alive in this process, for tests that check that
// nothing leaks.
size_t LiveFontObjectCount();

}  // namespace kq
