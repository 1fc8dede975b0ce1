/*
 * Feeds the content of a page or form to the interpreter in steps that can be paused. Start must
 * come first: it sets the matrix, clip and opening state and leaves the decoded bytes in a buffer
 * the task owns. Continue then moves one position through those bytes until they are used up or
 * the parser aborts, and Finish closes the parse. A form's stream stays listed in the budget from
 * Start to Finish, or to the destructor if the task is dropped earlier.
 */
#include "pdf/page/content_parse_task.h"

#include "base/codec_limits.h"
#include "codec/pause_indicator.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/object_holder.h"
#include "pdf/page/page_object.h"

namespace {

// Whether the object's clip is one rectangle that holds the object whole,
// so that it cuts nothing. Shadings are bounded by their clip and keep it.
bool HasNeedlessClip(const PdfPageObject* object) {
  if (object->GetKind() == kShadingObject) return false;
  const PdfClipPath* clip = object->states.clip_path.GetObject();
  if (!clip || clip->CountPaths() != 1 || clip->CountTexts() != 0) return false;
  const PathRef& path = clip->GetPath(0);
  if (path.IsNull() || !path.GetObject()->IsRect()) return false;
  // A clip of 0 0 100 100 around an object at 10 10 50 50 is needless; once the object reaches
  // past the clip, it must stay.
  return path.GetObject()->GetBoundingBox().Contains(object->GetBoxRect());
}

}  // namespace

PdfContentParseTask::~PdfContentParseTask() {
  // Only an unfinished form parse still has its entry here. The budget may belong to an enclosing
  // parse, so it must outlive this task.
  if (form_opened_) budget_->open_forms.pop_back();
}

void PdfContentParseTask::Start(PdfPageObjectHolder* holder, const PdfAllStates* parent_states,
                                const Matrix* base_matrix, Type3GlyphRecord* glyph,
                                const PdfContentParseOptions* options, int level,
                                ContentParseBudget* budget) {
  status_ = kParsing;
  holder_ = holder;
  glyph_ = glyph;
  budget_ = budget ? budget : &own_budget_;
  const PdfDictionary* dict = holder->GetDict();
  Matrix form_matrix = dict ? dict->GetMatrix("Matrix") : Matrix();
  if (parent_states) form_matrix.Concat(parent_states->ctm);
  PathRef box_path;
  FloatRect clip_box = holder->GetBox();
  const bool has_box = dict && dict->KeyExist("BBox");
  if (has_box) {
    FloatRect box = dict->GetRect("BBox");
    // Puts the corners in order: 100 200 0 0 becomes left 0, bottom 0, right 100, top 200.
    box.Normalize();
    box_path.GetModify()->AppendRect(box.left, box.bottom, box.right, box.top);
    box_path.GetModify()->Transform(&form_matrix);
    if (base_matrix) box_path.GetModify()->Transform(base_matrix);
    // The box passed to the parser leaves out the base matrix, while the clip path above includes
    // it, as paths of the holder do.
    clip_box = box;
    clip_box.Transform(form_matrix);
  }
  parser_.Initialize(holder->GetDocument(), holder->GetInheritedResources(), base_matrix, holder,
                     holder->GetResources(), &clip_box, options, parent_states, level, budget_);
  // Must follow Initialize, which overwrites the whole current state.
  parser_.GetCurrentStates().ctm = form_matrix;
  if (has_box) parser_.AddClipPath(box_path, kClipNonZero);
  // A group is composited as one whole with the outer alpha, blend mode and mask. If its objects
  // inherited them too, a fill alpha of 0.5 would count twice and give 0.25.
  if (holder->GetTransparency() & kTransparencyGroup) {
    PdfGeneralState* general = parser_.GetCurrentStates().states.general_state.GetModify();
    general->SetBlendMode("Normal");
    general->soft_mask = nullptr;
    general->stroke_alpha = 1.0f;
    general->fill_alpha = 1.0f;
  }
  if (const PdfStream* form = holder->GetFormStream()) {
    // Listed before any content runs, so that a form drawing itself, directly or through others,
    // is found on the chain.
    budget_->open_forms.push_back(form);
    form_opened_ = true;
    form_data_.LoadAllData(form, false, 0, false);
    data_ = form_data_.GetData();
    size_ = form_data_.GetSize();
  } else {
    LoadPageContents();
  }
}

void PdfContentParseTask::LoadPageContents() {
  const PdfDictionary* dict = holder_->GetDict();
  const PdfObject* contents = dict ? FollowReferences(dict->GetElement("Contents")) : nullptr;
  const PdfArray* array = contents ? contents->AsArray() : nullptr;
  const uint32_t count = array ? array->GetCount() : (contents ? 1 : 0);
  for (uint32_t i = 0; i < count; ++i) {
    const PdfObject* element = array ? FollowReferences(array->GetElement(i)) : contents;
    const PdfStream* stream = element ? element->AsStream() : nullptr;
    if (!stream) continue;
    PdfStreamAccessor part;
    part.LoadAllData(stream, false, 0, false);
    // The 1 leaves room for the separator. A stream that would pass the limit ends the loop, so
    // the kept data is made of whole streams.
    if (page_data_.size() + part.GetSize() + 1 > kMaxCodecBufferSize) break;
    // Without the separator, a stream ending in "q" and one starting with "1 0 0 1 5 5 cm" would
    // join into "q1".
    if (!page_data_.empty()) page_data_.push_back(' ');
    page_data_.insert(page_data_.end(), part.GetData(), part.GetData() + part.GetSize());
  }
  // Taken after the last insert, since growing the vector can move its bytes.
  data_ = page_data_.data();
  size_ = static_cast<uint32_t>(page_data_.size());
}

void PdfContentParseTask::Continue(PauseIndicator* pause) {
  while (status_ == kParsing) {
    if (position_ < size_) position_ += parser_.Run(data_ + position_, size_ - position_, kObjectsPerStep);
    if (position_ >= size_ || parser_.IsAborted()) {
      Finish();
      return;
    }
    if (pause && pause->NeedToPauseNow()) return;
  }
}

void PdfContentParseTask::Finish() {
  if (glyph_) {
    const float* data = parser_.GetGlyphData();
    glyph_->colored = parser_.IsGlyphColored();
    glyph_->resource_missing = parser_.IsResourceMissing();
    // Values 0.5 0 0 -0.2 0.5 0.7 give width 500 and the box left 0, top 700, right 500, bottom
    // -200.
    glyph_->width = RoundToInt(data[0] * 1000);
    glyph_->box = IntRect(RoundToInt(data[2] * 1000), RoundToInt(data[5] * 1000),
                          RoundToInt(data[4] * 1000), RoundToInt(data[3] * 1000));
  }
  for (PtrList::Node* node = holder_->GetObjectList().GetHeadPosition(); node; node = node->next) {
    auto* object = static_cast<PdfPageObject*>(node->data);
    if (HasNeedlessClip(object)) object->states.clip_path.Release();
  }
  if (form_opened_) {
    budget_->open_forms.pop_back();
    form_opened_ = false;
  }
  status_ = kDone;
}
