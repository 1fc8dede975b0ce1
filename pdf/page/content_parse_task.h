// The progressive parse of a page's or form's content: the holder runs it
// step by step, each step adding at most a hundred objects, so that a
// caller can pause between steps.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/memory_manager.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/content_parser.h"

class PauseIndicator;
class PdfPageObjectHolder;

// What a Type 3 glyph's content tells of the glyph: "d0" (coloured) or
// "d1", the width and box in thousandths, and whether a resource it names
// was missing.
struct Type3GlyphRecord {
  int32_t colored = 0;
  int32_t resource_missing = 0;
  int32_t width = 0;
  IntRect box;
};

class PdfContentParseTask : public ManagedObject {
 public:
  enum Status : int32_t { kNotStarted = 0, kParsing = 1, kDone = 2 };
  // Objects one step adds at most.
  static constexpr int kObjectsPerStep = 100;

  PdfContentParseTask() = default;
  ~PdfContentParseTask();
  PdfContentParseTask(const PdfContentParseTask&) = delete;
  PdfContentParseTask& operator=(const PdfContentParseTask&) = delete;

  // Sets the interpreter up for the holder and loads its content: a form's
  // stream, or a page's Contents. Parses shared with an enclosing parse
  // pass its budget; a top-level parse has a budget of its own.
  void Start(PdfPageObjectHolder* holder, const PdfAllStates* parent_states,
             const Matrix* base_matrix, Type3GlyphRecord* glyph,
             const PdfContentParseOptions* options, int level, ContentParseBudget* budget);
  // Runs steps until the content is done or `pause` (may be null) asks to
  // stop after a step.
  void Continue(PauseIndicator* pause);
  int32_t GetStatus() const { return status_; }

 private:
  // The page's Contents, each stream decoded, joined by one white-space
  // byte.
  void LoadPageContents();
  // Fills the glyph record and drops clips that cut nothing.
  void Finish();

  int32_t status_ = kNotStarted;
  PdfPageObjectHolder* holder_ = nullptr;
  Type3GlyphRecord* glyph_ = nullptr;
  PdfStreamAccessor form_data_;
  std::vector<uint8_t, ManagedAllocator<uint8_t>> page_data_;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  PdfContentParser parser_;
  ContentParseBudget own_budget_;
  ContentParseBudget* budget_ = nullptr;
  bool form_opened_ = false;
};
