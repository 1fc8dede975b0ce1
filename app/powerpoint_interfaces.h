// The presentation program's automation interfaces, as far as the
// PowerPoint route uses them. Its yes/no arguments are tri-states: -1 true,
// 0 false.
#pragma once

#include "app/vtable_slots.h"

// Each table names its interface as `self` before that interface is defined, so the names are
// declared ahead.
struct PowerPointApplication;
struct PowerPointPresentations;
struct PowerPointPresentation;
struct PowerPointPrintOptions;

// The order of the members is the binary contract: a call goes through the member's place in the
// table. The IDispatch methods fill slots 0 to 6, so the first method of the interface's own is
// slot 7.
struct PowerPointApplicationVtbl {
  DispatchMethods<PowerPointApplication> dispatch;
  HRESULT (*get_Presentations)(PowerPointApplication* self,
                               PowerPointPresentations** presentations);
  UnusedSlots<14> slots_8_to_21;
  HRESULT (*get_Version)(PowerPointApplication* self, BSTR* version);
  UnusedSlots<6> slots_23_to_28;
  HRESULT (*Quit)(PowerPointApplication* self);
};
KQ_VTABLE_SLOT(PowerPointApplicationVtbl, get_Presentations, 7);
// Slots count from 0: slot 7 plus one method plus 14 unused slots gives 22; six more unused ones
// put `Quit` at 29.
KQ_VTABLE_SLOT(PowerPointApplicationVtbl, get_Version, 22);
KQ_VTABLE_SLOT(PowerPointApplicationVtbl, Quit, 29);

struct PowerPointApplication {
  // Must stay the first data member: an interface pointer points at the pointer to its method
  // table.
  const PowerPointApplicationVtbl* lpVtbl;
  static constexpr IID kIid = {0x91493442, 0x5A91, 0x11CF,
                               {0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B}};
};

struct PowerPointPresentationsVtbl {
  DispatchMethods<PowerPointPresentations> dispatch;
  UnusedSlots<8> slots_7_to_14;
  // `read_only`, `untitled` and `with_window` are tri-states, so a true is -1 and not 1. The route
  // also checks `presentation` for null after a call that did not fail.
  HRESULT (*Open)(PowerPointPresentations* self, BSTR file_name, LONG read_only, LONG untitled,
                  LONG with_window, PowerPointPresentation** presentation);
};
KQ_VTABLE_SLOT(PowerPointPresentationsVtbl, Open, 15);

struct PowerPointPresentations {
  const PowerPointPresentationsVtbl* lpVtbl;
  static constexpr IID kIid = {0x91493462, 0x5A91, 0x11CF,
                               {0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B}};
};

struct PowerPointPresentationVtbl {
  DispatchMethods<PowerPointPresentation> dispatch;
  UnusedSlots<34> slots_7_to_40;
  HRESULT (*get_PrintOptions)(PowerPointPresentation* self, PowerPointPrintOptions** options);
  // The route passes -1 as both `from` and `to` for the whole presentation; `collate` is a
  // tri-state.
  HRESULT (*PrintOut)(PowerPointPresentation* self, INT from, INT to, BSTR print_to_file,
                      INT copies, LONG collate);
};
KQ_VTABLE_SLOT(PowerPointPresentationVtbl, get_PrintOptions, 41);
KQ_VTABLE_SLOT(PowerPointPresentationVtbl, PrintOut, 42);

// The route reaches the presentation through the collection's open and never
// asks for it by identifier, so its failures carry no interface of their own.
struct PowerPointPresentation {
  const PowerPointPresentationVtbl* lpVtbl;
  static constexpr IID kIid = IID_NULL;
};

struct PowerPointPrintOptionsVtbl {
  DispatchMethods<PowerPointPrintOptions> dispatch;
  UnusedSlots<16> slots_7_to_22;
  // The getter and the setter are neighbours, at 7 + 16 = 23 and at 24. The route reads the
  // setting before it changes it, and needs that value to put it back.
  HRESULT (*get_PrintInBackground)(PowerPointPrintOptions* self, LONG* background);
  HRESULT (*put_PrintInBackground)(PowerPointPrintOptions* self, LONG background);
};
KQ_VTABLE_SLOT(PowerPointPrintOptionsVtbl, get_PrintInBackground, 23);
KQ_VTABLE_SLOT(PowerPointPrintOptionsVtbl, put_PrintInBackground, 24);

struct PowerPointPrintOptions {
  const PowerPointPrintOptionsVtbl* lpVtbl;
  static constexpr IID kIid = {0x9149345D, 0x5A91, 0x11CF,
                               {0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B}};
};
