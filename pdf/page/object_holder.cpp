/*
 * Holds page content from parse to teardown. StartParse creates a task and moves the holder from
 * kNotParsed to kParsing. ContinueParse drives that task, possibly over several calls, and on
 * completion sets kParsed and drops it; ParseContent is both steps in one call. Since no function
 * here sets the state back, a holder is parsed once.
 */
#include "pdf/page/object_holder.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/content_parse_task.h"
#include "pdf/page/page_object.h"
#include "pdf/page/resource_name_map.h"

PdfPageObjectHolder::~PdfPageObjectHolder() {
  // The task goes first because it was started with a pointer to this holder.
  delete parse_task_;
  if (owns_objects_) {
    for (PtrList::Node* node = objects_.GetHeadPosition(); node; node = node->next) {
      // Only the object is deleted here; its node stays valid for the step to the next one and
      // goes with RemoveAll.
      delete static_cast<PdfPageObject*>(node->data);
    }
  }
  objects_.RemoveAll();
  delete name_map_;
}

ResourceNameMap* PdfPageObjectHolder::GetResourceNameMap() {
  if (!name_map_) name_map_ = new ResourceNameMap();
  if (!name_map_) FatalOutOfMemory("resource name map");
  return name_map_;
}

PdfObject* PdfPageObjectHolder::GetInheritedAttribute(const PdfDictionary* dict,
                                                      ByteStringView key) {
  // Level 0 is the dictionary itself. A dictionary that is its own Parent ends the search at once,
  // while a longer loop, such as A to B to A, runs until the level limit stops it.
  for (int level = 0; dict && level <= kMaxInheritLevel; ++level) {
    if (PdfObject* value = FollowReferences(dict->GetElement(key))) return value;
    const PdfDictionary* parent = dict->GetDict("Parent");
    if (parent == dict) return nullptr;
    dict = parent;
  }
  return nullptr;
}

PtrList::Node* PdfPageObjectHolder::InsertObject(PtrList::Node* position, PdfPageObject* object) {
  return position ? objects_.InsertAfter(position, object) : objects_.AddHead(object);
}

void PdfPageObjectHolder::LoadTransparencyGroup() {
  const PdfDictionary* group = dict_ ? dict_->GetDict("Group") : nullptr;
  if (!group || group->GetString("S") != "Transparency") return;
  // The bits are added to what the caller has set: a page starting at 0x200 whose group has a
  // nonzero K ends with 0x700.
  transparency_ |= kTransparencyGroup;
  if (group->GetInteger("I")) transparency_ |= kTransparencyIsolated;
  if (group->GetInteger("K")) transparency_ |= kTransparencyKnockout;
}

void PdfPageObjectHolder::StartParse(const PdfContentParseOptions* options,
                                     const PdfAllStates* parent_states, const Matrix* base_matrix,
                                     Type3GlyphRecord* glyph, int level,
                                     ContentParseBudget* budget) {
  if (parse_state_ == kParsing || parse_state_ == kParsed) return;
  parse_task_ = new PdfContentParseTask();
  if (!parse_task_) FatalOutOfMemory("content parse task");
  parse_task_->Start(this, parent_states, base_matrix, glyph, options, level, budget);
  parse_state_ = kParsing;
}

void PdfPageObjectHolder::ContinueParse(PauseIndicator* pause) {
  // There is no task either before StartParse or after the parse is done, so extra calls are
  // harmless.
  if (!parse_task_) return;
  parse_task_->Continue(pause);
  // A paused parse keeps its task and stays in kParsing, ready for the next call.
  if (parse_task_->GetStatus() != PdfContentParseTask::kDone) return;
  parse_state_ = kParsed;
  delete parse_task_;
  parse_task_ = nullptr;
}

void PdfPageObjectHolder::ParseContent(const PdfContentParseOptions* options,
                                       const PdfAllStates* parent_states,
                                       const Matrix* base_matrix, Type3GlyphRecord* glyph,
                                       int level, ContentParseBudget* budget) {
  StartParse(options, parent_states, base_matrix, glyph, level, budget);
  ContinueParse(nullptr);
}
