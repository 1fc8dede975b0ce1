#include "pdf/page/type3_font.h"

#include <algorithm>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/content_parse_task.h"
#include "pdf/page/form.h"
#include "pdf/page/map_release.h"
#include "pdf/page/page_object.h"

namespace {

void* CodeKey(uint32_t code) { return reinterpret_cast<void*>(uintptr_t{code}); }

// The union of the boxes of a form's objects; empty without objects.
FloatRect ContentBox(const PdfForm* form) {
  FloatRect box;
  bool any = false;
  for (PtrList::Node* node = form->GetObjectList().GetHeadPosition(); node; node = node->next) {
    const FloatRect object_box = static_cast<const PdfPageObject*>(node->data)->GetBoxRect();
    if (!any) {
      box = object_box;
      any = true;
      continue;
    }
    box.Union(object_box);
  }
  return box;
}

}  // namespace

Type3CharProc::~Type3CharProc() { delete form; }

PdfType3Font::~PdfType3Font() {
  ReleaseMapValues<Type3CharProc>(char_proc_cache_, [](Type3CharProc* proc) { delete proc; });
}

bool PdfType3Font::Load() {
  if (const PdfArray* matrix = font_dict_->GetArray("FontMatrix")) {
    font_matrix_ = matrix->GetMatrix();
  }
  const float scale_x = font_matrix_.a * 1000;
  const float scale_y = font_matrix_.d * 1000;
  const PdfArray* box = font_dict_->GetArray("FontBBox");
  if (box && box->GetCount() >= 4) {
    font_box_ = {RoundToInt(box->GetNumber(0) * scale_x), RoundToInt(box->GetNumber(3) * scale_y),
                 RoundToInt(box->GetNumber(2) * scale_x), RoundToInt(box->GetNumber(1) * scale_y)};
  }
  if (const PdfArray* widths = font_dict_->GetArray("Widths")) {
    const int64_t first = font_dict_->GetInteger("FirstChar");
    // Codes outside 0-255 have no entry to take a width.
    for (uint32_t i = 0; i < widths->GetCount(); ++i) {
      const int64_t code = first + i;
      if (code < 0) continue;
      if (code > 255) break;
      widths3_[code] = RoundToInt(widths->GetNumber(i) * scale_x);
    }
  }
  char_procs_ = font_dict_->GetDict("CharProcs");
  font_resources_ = font_dict_->GetDict("Resources");
  ApplyEncoding(font_dict_->GetElementValue("Encoding"), false, false);
  dingbats_ = NamesDingbats();
  for (uint32_t code = 0; code < 256; ++code) {
    const char* name = GetGlyphName(code);
    const uint32_t unicode = name ? UnicodeOfName(name) : 0;
    unicodes_[code] = static_cast<char32_t>(unicode ? unicode : code);
  }
  ComputeFontMetrics();
  // The glyph names stay: procedures are found by them while text is drawn.
  return true;
}

int32_t PdfType3Font::GetCharWidth(uint32_t code, int32_t level) {
  const Type3CharProc* proc = GetCharProc(code, level);
  return proc ? proc->width : 0;
}

void PdfType3Font::GetCharBBox(uint32_t code, IntRect& box, int32_t level) {
  const Type3CharProc* proc = GetCharProc(code, level);
  box = proc ? IntRect{proc->left, proc->top, proc->right, proc->bottom} : IntRect();
}

Type3CharProc* PdfType3Font::GetCharProc(uint32_t code, int32_t level) {
  if (level >= kMaxLevel || code > 255) return nullptr;
  const PdfDictionary* resources = font_resources_ ? font_resources_ : page_resources_;
  void* cached = nullptr;
  if (char_proc_cache_.Lookup(CodeKey(code), cached)) {
    auto* proc = static_cast<Type3CharProc*>(cached);
    // A form parsed with other resources may draw otherwise; anything else
    // is kept, so a procedure showing its own font's glyphs is built once
    // per level instead of once per glyph.
    if (!proc->form || !page_resources_ || proc->resources == resources) return proc;
    delete proc;
    char_proc_cache_.RemoveKey(CodeKey(code));
  }
  Type3CharProc* proc = BuildCharProc(code, level);
  if (!proc) return nullptr;
  // The procedure's own text may have cached this code meanwhile, deeper
  // down; that one serves as well.
  if (char_proc_cache_.Lookup(CodeKey(code), cached)) {
    delete proc;
    return static_cast<Type3CharProc*>(cached);
  }
  char_proc_cache_[CodeKey(code)] = proc;
  return proc;
}

Type3CharProc* PdfType3Font::BuildCharProc(uint32_t code, int32_t level) {
  // Whatever level a caller passes, procedures of one font nest no deeper
  // than the levels allow.
  if (building_depth_ >= kMaxLevel) return nullptr;
  const char* name = GetGlyphName(code);
  PdfStream* stream = name && char_procs_ ? char_procs_->GetStream(name) : nullptr;
  if (!stream) return nullptr;
  auto* proc = new Type3CharProc();
  if (!proc) return nullptr;
  PdfDictionary* resources = font_resources_ ? font_resources_ : page_resources_;
  proc->resources = resources;
  proc->form = new PdfForm(document_, resources, stream);
  if (!proc->form) {
    delete proc;
    return nullptr;
  }
  PdfContentParseOptions options;
  Type3GlyphRecord record;
  ++building_depth_;
  proc->form->ParseContent(&options, nullptr, nullptr, &record, level + 1);
  --building_depth_;
  proc->width = RoundToInt(record.width * font_matrix_.a);
  FloatRect box(record.box.left * 0.001f, record.box.right * 0.001f,
                record.box.bottom * 0.001f, record.box.top * 0.001f);
  if (box.left == box.right || box.bottom == box.top) box = ContentBox(proc->form);
  font_matrix_.TransformRect(box);
  proc->left = RoundToInt(box.left * 1000);
  proc->right = RoundToInt(box.right * 1000);
  proc->bottom = RoundToInt(box.bottom * 1000);
  proc->top = RoundToInt(box.top * 1000);
  if (proc->form->GetObjectList().GetCount() == 0) {
    delete proc->form;
    proc->form = nullptr;
  }
  return proc;
}
