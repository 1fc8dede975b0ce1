// Fonts for drawing text: logical fonts served by the installed faces of
// font_table.h and drawn with FreeType, and the text calls that use them.
#pragma once

#include "platform/gdi/drawing.h"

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
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

struct LOGFONTA {
  LONG lfHeight;  // negative: character height; positive: cell height; 0: default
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
  CHAR lfFaceName[LF_FACESIZE];  // may be empty
};

// Stock fonts, for GetStockObject.
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// The installed face that serves a logical font is chosen when the font is
// made: the family equal ignoring ASCII case among the faces with the
// charset (any for DEFAULT_CHARSET), the nearest weight, then the italic
// flag; else, the same way, the family fontconfig substitutes for the name
// (or for none) when the table has it; else the first face with the charset (a serif one first for
// FF_ROMAN, a fixed-pitch one for FIXED_PITCH); else the first face. Null,
// with ERROR_INVALID_PARAMETER, without a face name terminated within
// LF_FACESIZE or when no face is installed.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD output_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face_name);

struct SIZE {
  LONG cx;
  LONG cy;
};
using LPSIZE = SIZE*;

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

// Text is UTF-8, the ANSI code page; (x, y) is the top left of its cell.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
// ETO_OPAQUE fills the rectangle with the background colour, even for an
// empty string; `widths` (per character advances) may be null.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* widths);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
// The selected font's cell as drawn, the face's weight, italic flag, pitch
// and family; tmCharSet is the charset asked for when the face has it, else
// its first.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// DrawTextA's layout: one line or words broken into lines, left, centred
// or right, "&" marking the next character with an underline unless
// DT_NOPREFIX. Returns the height of the text drawn (or measured, with
// DT_CALCRECT, which also sets the rectangle's right and bottom).
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

// DrawStateA with DST_PREFIXTEXT only: `data` is the text, `length` its
// bytes (0: up to the NUL). DSS_DISABLED draws it embossed: the highlight
// one pixel down and right, the shadow over it.
using DRAWSTATEPROC = BOOL (*)(HDC, LPARAM, WPARAM, int, int);
constexpr UINT DST_PREFIXTEXT = 0x0002;
constexpr UINT DSS_DISABLED = 0x0020;
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM length, int x,
                int y, int width, int height, UINT flags);
