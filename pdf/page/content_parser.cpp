/*
 * Turns content bytes into calls of operator handlers. Run reads one element at a time: operands
 * collect in a small ring, and a keyword is looked up in the sorted table, its handler run and the
 * ring emptied. Handlers read their operands by index from the last one, and new page objects get
 * the current state through CopyStates and join the holder through AppendObject, which also
 * charges the budget. Initialize must come before Run; as the graphics state lives in members, Run
 * can be called again to carry on with the rest of the content.
 */
#include "pdf/page/content_parser.h"

#include <algorithm>
#include <cstring>

#include "base/pdf_escapes.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/content_syntax_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/object_holder.h"
#include "pdf/page/page_object.h"
#include "pdf/page/text_object.h"
#include "pdf/page/type3_font.h"

namespace {

// Packs up to four characters into a number, first character highest, and fills the rest with
// zeros. "BT" gives 0x42540000. Being aligned to the left, ids sort like the names: "B"
// (0x42000000) comes before "B*" (0x422A0000), and that before "BDC" (0x42444300).
constexpr uint32_t OperatorId(const char* name) {
  uint32_t id = 0;
  int i = 0;
  for (; i < 4 && name[i]; ++i) id = (id << 8) | static_cast<uint8_t>(name[i]);
  for (; i < 4; ++i) id <<= 8;
  return id;
}

}  // namespace

// Sorted by id: the dispatcher searches it by halves.
const PdfContentParser::OperatorEntry PdfContentParser::kOperators[] = {
    {OperatorId("\""), &PdfContentParser::HandleSetSpacingNextLineShow},
    {OperatorId("'"), &PdfContentParser::HandleNextLineShow},
    {OperatorId("B"), &PdfContentParser::HandleFillStrokePath},
    {OperatorId("B*"), &PdfContentParser::HandleEOFillStrokePath},
    {OperatorId("BDC"), &PdfContentParser::HandleBeginMarkedContentProps},
    {OperatorId("BI"), &PdfContentParser::HandleBeginImage},
    {OperatorId("BMC"), &PdfContentParser::HandleBeginMarkedContent},
    {OperatorId("BT"), &PdfContentParser::HandleBeginText},
    {OperatorId("BX"), &PdfContentParser::HandleBeginCompat},
    {OperatorId("CS"), &PdfContentParser::HandleSetStrokeColorSpace},
    {OperatorId("DP"), &PdfContentParser::HandleNothing},
    {OperatorId("Do"), &PdfContentParser::HandleExecuteXObject},
    {OperatorId("EI"), &PdfContentParser::HandleNothing},
    {OperatorId("EMC"), &PdfContentParser::HandleEndMarkedContent},
    {OperatorId("ET"), &PdfContentParser::HandleEndText},
    {OperatorId("EX"), &PdfContentParser::HandleEndCompat},
    {OperatorId("F"), &PdfContentParser::HandleFillPath},
    {OperatorId("G"), &PdfContentParser::HandleSetStrokeGray},
    {OperatorId("ID"), &PdfContentParser::HandleNothing},
    {OperatorId("J"), &PdfContentParser::HandleSetLineCap},
    {OperatorId("K"), &PdfContentParser::HandleSetStrokeCMYK},
    {OperatorId("M"), &PdfContentParser::HandleSetMiterLimit},
    {OperatorId("MP"), &PdfContentParser::HandleNothing},
    {OperatorId("Q"), &PdfContentParser::HandleRestoreState},
    {OperatorId("RG"), &PdfContentParser::HandleSetStrokeRGB},
    {OperatorId("S"), &PdfContentParser::HandleStrokePath},
    {OperatorId("SC"), &PdfContentParser::HandleSetStrokeColor},
    {OperatorId("SCN"), &PdfContentParser::HandleSetStrokeColorN},
    {OperatorId("T*"), &PdfContentParser::HandleNextLine},
    {OperatorId("TD"), &PdfContentParser::HandleMoveTextSetLeading},
    {OperatorId("TJ"), &PdfContentParser::HandleShowTextArray},
    {OperatorId("TL"), &PdfContentParser::HandleSetLeading},
    {OperatorId("Tc"), &PdfContentParser::HandleSetCharSpace},
    {OperatorId("Td"), &PdfContentParser::HandleMoveText},
    {OperatorId("Tf"), &PdfContentParser::HandleSetFont},
    {OperatorId("Tj"), &PdfContentParser::HandleShowText},
    {OperatorId("Tm"), &PdfContentParser::HandleSetTextMatrix},
    {OperatorId("Tr"), &PdfContentParser::HandleSetTextRenderMode},
    {OperatorId("Ts"), &PdfContentParser::HandleSetTextRise},
    {OperatorId("Tw"), &PdfContentParser::HandleSetWordSpace},
    {OperatorId("Tz"), &PdfContentParser::HandleSetHorzScale},
    {OperatorId("W"), &PdfContentParser::HandleClip},
    {OperatorId("W*"), &PdfContentParser::HandleEOClip},
    {OperatorId("b"), &PdfContentParser::HandleCloseFillStrokePath},
    {OperatorId("b*"), &PdfContentParser::HandleCloseEOFillStrokePath},
    {OperatorId("c"), &PdfContentParser::HandleCurveTo123},
    {OperatorId("cm"), &PdfContentParser::HandleConcat},
    {OperatorId("cs"), &PdfContentParser::HandleSetFillColorSpace},
    {OperatorId("d"), &PdfContentParser::HandleSetDash},
    {OperatorId("d0"), &PdfContentParser::HandleSetCharWidth},
    {OperatorId("d1"), &PdfContentParser::HandleSetCachedDevice},
    {OperatorId("f"), &PdfContentParser::HandleFillPath},
    {OperatorId("f*"), &PdfContentParser::HandleEOFillPath},
    {OperatorId("g"), &PdfContentParser::HandleSetFillGray},
    {OperatorId("gs"), &PdfContentParser::HandleSetExtGState},
    {OperatorId("h"), &PdfContentParser::HandleClosePath},
    {OperatorId("i"), &PdfContentParser::HandleSetFlat},
    {OperatorId("j"), &PdfContentParser::HandleSetLineJoin},
    {OperatorId("k"), &PdfContentParser::HandleSetFillCMYK},
    {OperatorId("l"), &PdfContentParser::HandleLineTo},
    {OperatorId("m"), &PdfContentParser::HandleMoveTo},
    {OperatorId("n"), &PdfContentParser::HandleEndPath},
    {OperatorId("q"), &PdfContentParser::HandleSaveState},
    {OperatorId("re"), &PdfContentParser::HandleRectangle},
    {OperatorId("rg"), &PdfContentParser::HandleSetFillRGB},
    {OperatorId("ri"), &PdfContentParser::HandleNothing},
    {OperatorId("s"), &PdfContentParser::HandleCloseStrokePath},
    {OperatorId("sc"), &PdfContentParser::HandleSetFillColor},
    {OperatorId("scn"), &PdfContentParser::HandleSetFillColorN},
    {OperatorId("sh"), &PdfContentParser::HandleShFill},
    {OperatorId("v"), &PdfContentParser::HandleCurveTo23},
    {OperatorId("w"), &PdfContentParser::HandleSetLineWidth},
    {OperatorId("y"), &PdfContentParser::HandleCurveTo13},
};
// Taken from the table itself, so that a new entry widens the search in Dispatch without further
// change.
const int PdfContentParser::kOperatorCount = sizeof(kOperators) / sizeof(kOperators[0]);

// Forms are compared by stream pointer. If A draws B and B draws A again, the open list holds A
// and B, and the second A is refused. The budget can drop below zero, because AppendObject keeps
// counting, hence the test for more than zero.
bool ContentParseBudget::CanEnter(const PdfStream* form) const {
  return objects_left > 0 &&
         std::find(open_forms.begin(), open_forms.end(), form) == open_forms.end();
}

PdfContentParser::PdfContentParser() = default;

PdfContentParser::~PdfContentParser() {
  // Content may end after operands with no operator behind them, so the ring can still own objects
  // here.
  ClearOperands();
  for (PdfTextObject* text : clip_texts_) delete text;
}

void PdfContentParser::Initialize(PdfDocument* document, PdfDictionary* page_resources,
                                  const Matrix* base_matrix, PdfPageObjectHolder* holder,
                                  PdfDictionary* resources, const FloatRect* clip_box,
                                  const PdfContentParseOptions* options,
                                  const PdfAllStates* parent_states, int level,
                                  ContentParseBudget* budget) {
  document_ = document;
  page_resources_ = page_resources;
  holder_ = holder;
  // A holder without resources of its own looks names up in the inherited ones.
  resources_ = resources ? resources : page_resources;
  level_ = level;
  if (base_matrix) base_matrix_ = *base_matrix;
  if (clip_box) clip_box_ = *clip_box;
  if (options) options_ = *options;
  budget_ = budget;
  glyph_colored_ = false;
  std::fill(std::begin(glyph_data_), std::end(glyph_data_), 0.0f);
  // An enclosing state is taken over whole, and the defaults below are then skipped.
  if (parent_states) {
    current_ = *parent_states;
    return;
  }
  current_ = PdfAllStates();
  // A fresh state holds empty references; GetModify creates the objects behind them, so that later
  // code finds each of these four parts present.
  current_.states.general_state.GetModify();
  current_.states.graph_state.GetModify();
  current_.states.text_state.GetModify();
  current_.states.color_state.GetModify()->SetDefault();
}

uint32_t PdfContentParser::Run(const uint8_t* data, uint32_t size, int max_new_objects) {
  // Reports all bytes as consumed, so that the caller's loop sees the end of the content and
  // finishes instead of trying again.
  if (level_ > kMaxFormLevel) return size;
  const int32_t start_count = holder_->GetObjectList().GetCount();
  PdfContentSyntaxParser syntax(data, size);
  // Lets handlers reach the bytes behind their operator. It points to a local object and is
  // therefore reset before returning.
  syntax_ = &syntax;
  compat_depth_ = 0;
  for (;;) {
    // Tested between elements, so an operator runs whole. Objects are added by operators, and the
    // ring is emptied after each one, so a stop at the limit leaves no operands waiting and the
    // next Run can begin with a new syntax parser.
    if (max_new_objects && holder_->GetObjectList().GetCount() - start_count >= max_new_objects) {
      break;
    }
    const PdfContentSyntaxParser::ElementKind kind = syntax.GetNextElement();
    if (kind == PdfContentSyntaxParser::kEndOfData) break;
    if (kind == PdfContentSyntaxParser::kNumber) {
      PushNumber(syntax.GetWord());
    } else if (kind == PdfContentSyntaxParser::kName) {
      PushName(syntax.GetWord());
    } else if (kind == PdfContentSyntaxParser::kObject) {
      // The object's ownership passes to the operand ring.
      PushObject(syntax.TakeObject());
    } else {
      // The result is not needed: an unknown keyword does nothing, but its operands are still
      // dropped, so they can't slip into the next operator.
      Dispatch(syntax.GetWord());
      if (aborted_) break;
      ClearOperands();
    }
  }
  syntax_ = nullptr;
  return syntax.GetPosition();
}

bool PdfContentParser::Dispatch(ByteStringView keyword) {
  if (keyword.GetLength() > 3) return false;
  // Both sides are compared as signed numbers. The table's names are ASCII, so their ids are
  // positive and keep their order; a keyword whose first byte is 0x80 or higher turns negative,
  // falls below the first entry and is not found.
  const int32_t id = static_cast<int32_t>(keyword.GetID());
  int low = 0;
  int high = kOperatorCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int32_t entry = static_cast<int32_t>(kOperators[middle].id);
    if (entry == id) {
      (this->*kOperators[middle].handler)();
      return true;
    }
    if (entry < id) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return false;
}

// Operand stack: a ring of kOperandSlots entries holding the last operands.

PdfContentParser::Operand* PdfContentParser::NewOperand() {
  // A full ring gives up its oldest operand. With 16 operands and bottom 0, the next one frees
  // slot 0, moves the bottom to 1 and lowers the count to 15; the new slot is (1 + 15) % 16 = 0,
  // the one just freed.
  if (operand_count_ == kOperandSlots) {
    Operand& oldest = operands_[operand_bottom_];
    PdfObject::Release(oldest.object);
    oldest.object = nullptr;
    operand_bottom_ = (operand_bottom_ + 1) % kOperandSlots;
    --operand_count_;
  }
  Operand* operand = &operands_[(operand_bottom_ + operand_count_) % kOperandSlots];
  ++operand_count_;
  return operand;
}

const PdfContentParser::Operand* PdfContentParser::OperandAt(int index) const {
  if (index < 0 || index >= operand_count_) return nullptr;
  // Counts back from the newest. With bottom 1 and 16 operands, index 0 is slot (1 + 16 - 1 - 0) %
  // 16 = 0, and index 15 is slot 1, the oldest.
  return &operands_[(operand_bottom_ + operand_count_ - 1 - index) % kOperandSlots];
}

void PdfContentParser::PushNumber(ByteStringView word) {
  Operand* operand = NewOperand();
  operand->kind = Operand::kNumberOperand;
  ParseNumber(word, &operand->is_integer, &operand->number);
}

void PdfContentParser::PushName(ByteStringView word) {
  // Leaves out the leading slash, so operands hold the bare name.
  const ByteStringView body(word.GetPtr() + 1, word.GetLength() - 1);
  // Measured before decoding, where an escape such as "#20" still counts as three bytes. A longer
  // name becomes an object, even if it would fit the slot once decoded.
  if (body.GetLength() > kMaxShortName) {
    PushObject(new PdfName(DecodePdfName(body)));
    return;
  }
  const ByteString name = DecodePdfName(body);
  Operand* operand = NewOperand();
  operand->kind = Operand::kNameOperand;
  operand->name_length = std::min<int32_t>(name.GetLength(), kMaxShortName);
  // The slot's text has no terminating zero; name_length alone tells where it ends.
  if (operand->name_length) std::memcpy(operand->name, name.GetPtr(), operand->name_length);
}

void PdfContentParser::PushObject(PdfObject* object) {
  // A null object takes no slot, so object operands can be read without a null check.
  if (!object) return;
  Operand* operand = NewOperand();
  operand->kind = Operand::kObjectOperand;
  operand->object = object;
}

void PdfContentParser::ClearOperands() {
  for (int i = 0; i < operand_count_; ++i) {
    Operand& operand = operands_[(operand_bottom_ + i) % kOperandSlots];
    PdfObject::Release(operand.object);
    // Slots are reused without a reset of this pointer; a stale one would be released a second
    // time once the slot held a number or name.
    operand.object = nullptr;
  }
  operand_bottom_ = 0;
  operand_count_ = 0;
}

// Lenient by design of its results: a missing operand or a name reads as 0, so handlers need no
// count check before reading.
float PdfContentParser::GetNumber(int index) const {
  const Operand* operand = OperandAt(index);
  if (!operand) return 0;
  if (operand->kind == Operand::kNumberOperand) {
    return operand->is_integer ? static_cast<float>(operand->number.integer) : operand->number.real;
  }
  if (operand->kind == Operand::kObjectOperand) return operand->object->GetNumber();
  return 0;
}

// Names come back decoded and without the slash; a number or a missing operand gives an empty
// string.
ByteString PdfContentParser::GetString(int index) const {
  const Operand* operand = OperandAt(index);
  if (!operand) return ByteString();
  if (operand->kind == Operand::kNameOperand) {
    return ByteString(operand->name, operand->name_length);
  }
  if (operand->kind == Operand::kObjectOperand) return operand->object->GetString();
  return ByteString();
}

// The slot changes its kind after the first request, so a second call returns the same object
// instead of making another. The ring still owns it: the pointer is good only until the operands
// are cleared or the slot is pushed out.
PdfObject* PdfContentParser::GetObject(int index) {
  Operand* operand = const_cast<Operand*>(OperandAt(index));
  if (!operand) return nullptr;
  if (operand->kind == Operand::kNumberOperand) {
    operand->object = new PdfNumber(operand->is_integer != 0, operand->number);
  } else if (operand->kind == Operand::kNameOperand) {
    operand->object = new PdfName(ByteString(operand->name, operand->name_length));
  }
  // The operand's value is read through the object from now on.
  if (!operand->object) FatalOutOfMemory("operand");
  operand->kind = Operand::kObjectOperand;
  return operand->object;
}

// Objects made.

Matrix PdfContentParser::ObjectMatrix() const {
  // The current matrix is kept free of the base matrix, which is joined in only here, on a copy.
  Matrix matrix = current_.ctm;
  matrix.Concat(base_matrix_);
  return matrix;
}

void PdfContentParser::CopyStates(PdfPageObject* object, bool with_color, bool with_text,
                                  bool with_graph) {
  // Clip, general state and marks go to every object; colour, text and graph state only where the
  // caller asks for them.
  object->states.clip_path = current_.states.clip_path;
  object->states.general_state = current_.states.general_state;
  object->content_marks = content_marks_;
  if (with_color) object->states.color_state = current_.states.color_state;
  if (with_text) object->states.text_state = current_.states.text_state;
  if (with_graph) object->states.graph_state = current_.states.graph_state;
}

void PdfContentParser::AppendObject(PdfPageObject* object) {
  // Added behind the tail, so the list keeps the order in which the content made its objects. Run
  // measures its limit by the length of this list.
  holder_->InsertObject(holder_->GetObjectList().GetTailPosition(), object);
  if (budget_) --budget_->objects_left;
}

PdfObject* PdfContentParser::FindResource(ByteStringView category, const ByteString& name) {
  const PdfDictionary* group = resources_ ? resources_->GetDict(category) : nullptr;
  PdfObject* value = group ? FollowReferences(group->GetElement(name)) : nullptr;
  // The flag stays set for the rest of the parse, and one missing name is enough to mark a glyph's
  // record.
  if (!value) resource_missing_ = true;
  return value;
}

PdfFont* PdfContentParser::LoadFont(const PdfDictionary* font_dict) {
  DocResourceCache* cache = DocResourceCache::Of(document_);
  PdfFont* font = cache && font_dict ? cache->GetFont(font_dict) : nullptr;
  // Glyph procedures without resources of their own use the current ones.
  if (font && font->GetFontType() == PdfFont::kType3) {
    // Set at each load, since a font from the cache may have been loaded before by content with
    // other resources.
    static_cast<PdfType3Font*>(font)->SetPageResources(resources_);
  }
  return font;
}

void PdfContentParser::AddClipPath(const PathRef& path, uint8_t fill_type) {
  current_.states.clip_path.AppendPath(path, fill_type, true);
}
