// The stock controls: "Button", "Static", "Edit", "msctls_progress32" and
// "SysListView32", with the messages and structures they answer to. They
// keep their state and react to mouse, keys and messages; drawing them is
// the drawing side's.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/window.h"

namespace kq {

// Called once, before the first window is made.
void RegisterStockClasses();

}  // namespace kq

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// The answers are separate bits, so a control can join several with |.
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_OWNERDRAW = 0xB;
// Button types are numbers, not bits: BS_AUTOCHECKBOX, 3, holds the bits of both BS_DEFPUSHBUTTON
// and BS_CHECKBOX. Mask the style and compare for equality.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
// This and BST_FOCUS are bits that can stand beside the check value: checked with the focus is 1 |
// 8 = 9.
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;
constexpr WORD BN_CLICKED = 0;

// Owner-drawn buttons.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
// The ODS_ values are bits that combine in itemState: selected with the focus is 0x11.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

// Statics.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BITMAP = 0xE;
// The type is a number in the low five bits. SS_BITMAP, 0xE, shares a bit with SS_ICON, 0x3, so a
// plain & would confuse them. SS_NOTIFY lies outside the mask and combines with each type.
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOTIFY = 0x0100;
// StaticProc takes the new handle from wparam for this message but from lparam for STM_SETIMAGE,
// and answers the previous handle to both.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_ICON = 1;
constexpr WORD STN_CLICKED = 0;

// Edits.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr WORD EN_CHANGE = 0x0300;
// WM_VSCROLL's requests.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;

// Progress bars.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
// Numbers from WM_USER up belong to the window class, so the same value may mean something else to
// a window of another class.
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// List views.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
// The LVIF_ bits go in LVITEMA's mask and tell which fields count. InsertItem ignores a text or
// state whose bit is not set.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
// LVNI_ values are search flags for NextItem, which compares them with the LVIS_ bits of a row's
// state.
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
// Pixels of the header and of each row in report view.
constexpr int kListHeaderHeight = 20;
// Painting and hit testing share both heights and must go on doing so, or clicks would land on the
// wrong row. Row n starts at 20 + 16n, so row 2 starts at 52.
constexpr int kListRowHeight = 16;

// Serves both directions: insertion and setting read pszText, while LVM_GETITEMTEXTA writes into
// it. There cchTextMax is the buffer's size with the terminator counted, and 0 or less copies
// nothing.
struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  // The bits of state that take part; the others in state are ignored on insertion and left
  // unchanged in the row by LVM_SETITEMSTATE.
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
using LPLVITEMA = LVITEMA*;

// As with LVITEMA, mask decides what is read: InsertColumn takes cx only with LVCF_WIDTH and
// pszText only with LVCF_TEXT.
struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
};
using LPLVCOLUMNA = LVCOLUMNA*;

// Notifications through WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
// The code field is unsigned, so -2 is stored as 0xFFFFFFFE; the cast lets comparisons with it
// match.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
struct NMITEMACTIVATE {
  // Must stay first: WM_NOTIFY's receiver reads the pointer as an NMHDR to learn the code, and
  // only then as this larger structure.
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
