// The content interpreter: runs content bytes through the operator table and
// turns them into page objects of a holder (a page or a form), keeping the
// current graphics state, the path under construction and the operands.
#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_string.h"
#include "base/geometry.h"
#include "base/memory_manager.h"
#include "base/number_parser.h"
#include "graphics/point_path.h"
#include "pdf/page/content_marks.h"
#include "pdf/page/ext_gstate.h"
#include "pdf/page/graphic_states.h"

class PdfColorSpace;
class PdfContentSyntaxParser;
class PdfDictionary;
class PdfDocument;
class PdfImage;
class PdfObject;
class PdfPageObject;
class PdfPageObjectHolder;
class PdfStream;
class PdfTextObject;

struct PdfContentParseOptions {
  int32_t text_only = 0;       // skip paths, images, shadings and colour spaces
  int32_t marked_content = 1;  // keep BDC, BMC and EMC
  int32_t form_objects = 1;    // forms drawn by Do become form objects, else flattened
  int32_t reserved = 1;        // carried along, read by nothing
};

// The work one top-level parse and every form nested in it share: forms on
// the current chain are not entered again, and once the budget is spent no
// further form content is entered. Every object made and every form entered
// (flattened forms make no object of their own) takes one from the budget.
struct ContentParseBudget {
  static constexpr int64_t kMaxObjects = 1000000;
  int64_t objects_left = kMaxObjects;
  std::vector<const PdfStream*, ManagedAllocator<const PdfStream*>> open_forms;

  bool CanEnter(const PdfStream* form) const;
};

class PdfContentParser : public ExtGStateContext, public ManagedObject {
 public:
  // Forms nest at most this deep; deeper content is not interpreted.
  static constexpr int kMaxFormLevel = 16;
  static constexpr int kOperandSlots = 16;
  // Short names are kept in the operand slot itself.
  static constexpr int kMaxShortName = 32;

  PdfContentParser();
  ~PdfContentParser();
  PdfContentParser(const PdfContentParser&) = delete;
  PdfContentParser& operator=(const PdfContentParser&) = delete;

  // Null base matrix, clip box and options keep identity, zero and the
  // defaults; with parent states the current state copies them.
  void Initialize(PdfDocument* document, PdfDictionary* page_resources, const Matrix* base_matrix,
                  PdfPageObjectHolder* holder, PdfDictionary* resources, const FloatRect* clip_box,
                  const PdfContentParseOptions* options, const PdfAllStates* parent_states,
                  int level, ContentParseBudget* budget);
  // Interprets content until the end, an abort, or `max_new_objects` new
  // objects (0: no limit); the bytes consumed.
  uint32_t Run(const uint8_t* data, uint32_t size, int max_new_objects);

  // Operands, index 0 being the last one written.
  int CountOperands() const { return operand_count_; }
  float GetNumber(int index) const;
  ByteString GetString(int index) const;
  // Numbers and names are made objects on request and stay with the stack.
  PdfObject* GetObject(int index);

  bool IsAborted() const { return aborted_; }
  bool IsResourceMissing() const { return resource_missing_; }
  PdfAllStates& GetCurrentStates() { return current_; }
  // Adds a path, already in the holder's space, to the current clip.
  void AddClipPath(const PathRef& path, uint8_t fill_type);
  // What "d0" and "d1" set: coloured flag, then wx, wy, llx, lly, urx, ury.
  bool IsGlyphColored() const { return glyph_colored_; }
  const float* GetGlyphData() const { return glyph_data_; }

  // The path fast path after "m"; tests turn it off to compare results.
  static void SetFastPathEnabled(bool enabled);

  // ExtGStateContext.
  Matrix GetCurrentMatrix() override { return current_.ctm; }
  PdfPageObjectHolder* GetTargetHolder() override { return holder_; }
  PdfFont* LoadFont(const PdfDictionary* font_dict) override;

 private:
  using Handler = void (PdfContentParser::*)();
  struct OperatorEntry {
    uint32_t id;
    Handler handler;
  };
  struct Operand {
    enum Kind : int32_t { kObjectOperand = 0, kNumberOperand = 2, kNameOperand = 4 };
    int32_t kind = kNumberOperand;
    PdfObject* object = nullptr;  // owned
    bool is_integer = true;
    NumberValue number{};
    int32_t name_length = 0;
    char name[kMaxShortName];
  };
  static const OperatorEntry kOperators[];
  static const int kOperatorCount;

  // Operand stack.
  Operand* NewOperand();
  const Operand* OperandAt(int index) const;
  void PushNumber(ByteStringView word);
  void PushName(ByteStringView word);
  void PushObject(PdfObject* object);
  void ClearOperands();
  bool Dispatch(ByteStringView keyword);

  // Objects and resources.
  void AppendObject(PdfPageObject* object);
  void CopyStates(PdfPageObject* object, bool with_color, bool with_text, bool with_graph);
  Matrix ObjectMatrix() const;
  // The named entry of a resource category, references followed; null
  // (and the resource-missing flag) when absent.
  PdfObject* FindResource(ByteStringView category, const ByteString& name);
  PdfColorSpace* FindColorSpace(const ByteString& name);

  // Paths.
  void AddPoint(float x, float y, int32_t flag);
  void AddRect(float x, float y, float w, float h);
  void ClosePath();
  void PaintPath(int32_t fill, bool stroke);
  bool CheckOperandCount(int count);
  void ReadPathFastPath();
  void SkipPathOperators();
  // Applies a path operator to its numbers (missing ones read 0).
  bool ApplyPathOperator(ByteStringView keyword, const float* numbers, int count);

  // Text.
  void UpdateTextMatrix();
  void MoveTextPosition(float thousandths);
  void AddText(const ByteString* strings, int count, float initial_kerning, const float* kernings);
  void ShowString(const ByteString& string);
  PdfFont* FindFont(const ByteString& name);

  // XObjects and shadings.
  void AddImageObject(PdfImage* image);
  void DrawForm(PdfStream* stream);
  void FlattenForm(PdfStream* stream);
  PdfStream* ReadInlineImage();

  // Colour.
  void SetColor(bool fill, PdfColorSpace* space, int components);
  void SetColorComponents(bool fill);
  void SetColorOrPattern(bool fill);
  void SetColorSpace(bool fill);

  // Handlers, in the order of the operator table.
  void HandleSetSpacingNextLineShow();
  void HandleNextLineShow();
  void HandleFillStrokePath();
  void HandleEOFillStrokePath();
  void HandleBeginMarkedContentProps();
  void HandleBeginImage();
  void HandleBeginMarkedContent();
  void HandleBeginText();
  void HandleBeginCompat();
  void HandleSetStrokeColorSpace();
  void HandleNothing();
  void HandleExecuteXObject();
  void HandleEndMarkedContent();
  void HandleEndText();
  void HandleEndCompat();
  void HandleFillPath();
  void HandleSetStrokeGray();
  void HandleSetLineCap();
  void HandleSetStrokeCMYK();
  void HandleSetMiterLimit();
  void HandleRestoreState();
  void HandleSetStrokeRGB();
  void HandleStrokePath();
  void HandleSetStrokeColor();
  void HandleSetStrokeColorN();
  void HandleNextLine();
  void HandleMoveTextSetLeading();
  void HandleShowTextArray();
  void HandleSetLeading();
  void HandleSetCharSpace();
  void HandleMoveText();
  void HandleSetFont();
  void HandleShowText();
  void HandleSetTextMatrix();
  void HandleSetTextRenderMode();
  void HandleSetTextRise();
  void HandleSetWordSpace();
  void HandleSetHorzScale();
  void HandleClip();
  void HandleEOClip();
  void HandleCloseFillStrokePath();
  void HandleCloseEOFillStrokePath();
  void HandleCurveTo123();
  void HandleConcat();
  void HandleSetFillColorSpace();
  void HandleSetDash();
  void HandleSetCharWidth();
  void HandleSetCachedDevice();
  void HandleEOFillPath();
  void HandleSetFillGray();
  void HandleSetExtGState();
  void HandleClosePath();
  void HandleSetFlat();
  void HandleSetLineJoin();
  void HandleSetFillCMYK();
  void HandleLineTo();
  void HandleMoveTo();
  void HandleEndPath();
  void HandleSaveState();
  void HandleRectangle();
  void HandleSetFillRGB();
  void HandleCloseStrokePath();
  void HandleSetFillColor();
  void HandleSetFillColorN();
  void HandleShFill();
  void HandleCurveTo23();
  void HandleSetLineWidth();
  void HandleCurveTo13();

  PdfDocument* document_ = nullptr;
  PdfDictionary* page_resources_ = nullptr;
  PdfPageObjectHolder* holder_ = nullptr;
  PdfDictionary* resources_ = nullptr;
  int level_ = 0;
  Matrix base_matrix_;
  FloatRect clip_box_;
  PdfContentParseOptions options_;
  ContentParseBudget* budget_ = nullptr;  // not owned

  Operand operands_[kOperandSlots];
  int operand_bottom_ = 0;
  int operand_count_ = 0;
  bool aborted_ = false;
  PdfContentSyntaxParser* syntax_ = nullptr;  // of the running Run

  PdfAllStates current_;
  ContentMarkRef content_marks_;
  std::vector<PdfTextObject*, ManagedAllocator<PdfTextObject*>> clip_texts_;  // owned
  int compat_depth_ = 0;

  std::vector<PathPoint, ManagedAllocator<PathPoint>> path_points_;
  float path_start_x_ = 0;
  float path_start_y_ = 0;
  float path_current_x_ = 0;
  float path_current_y_ = 0;
  uint8_t pending_clip_ = 0;

  ByteString last_image_name_;
  PdfImage* last_image_ = nullptr;

  bool glyph_colored_ = false;
  float glyph_data_[6] = {};
  bool resource_missing_ = false;
  std::vector<PdfAllStates, ManagedAllocator<PdfAllStates>> saved_states_;
};
