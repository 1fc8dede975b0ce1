// One JBIG2 decoding context: the stream, its segments and their results,
// the page, and an optional context of global segments.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_allocator.h"
#include "codec/jbig2/jbig2_containers.h"
#include "codec/jbig2/jbig2_segment.h"
#include "codec/jbig2/jbig2_stream.h"

struct Jbig2Bitmap;

enum Jbig2Organisation : uint32_t {
  kJbig2FileWithHeader = 0,
  kJbig2Sequential = 1,
  kJbig2RandomAccess = 2,
  kJbig2Embedded = 3,
};

struct Jbig2Document {
  Jbig2Allocator* allocator = nullptr;
  Jbig2Document* global = nullptr;
  uint32_t organisation = 0;
  Jbig2Stream* stream = nullptr;
  uint32_t page_active = 0;
  Jbig2PtrList<Jbig2Segment> segments;
  Jbig2PtrList<Jbig2PageInfo> page_infos;
  Jbig2Bitmap* page = nullptr;
  uint32_t external_buffer = 0;
  uint32_t next_segment = 0;
  Jbig2SegmentIndex index;
  // What the segments' results and the page may hold together.
  uint64_t memory_budget = 0;
  uint64_t held_bytes = 0;

  // None when out of memory. Global data of size 0 is ignored.
  static Jbig2Document* Create(Jbig2Allocator* allocator, const uint8_t* global_data,
                               uint32_t global_size, const uint8_t* data, uint32_t size,
                               uint32_t organisation);
  static void Destroy(Jbig2Document* document);
  // Sets the budget of this context and of its global context.
  void SetMemoryBudget(uint64_t bytes);

  // Decodes the first page into the caller's rows (1 = black).
  int DecodeInto(uint8_t* buffer, int32_t width, int32_t height, int32_t pitch);
  // Decodes the first page into a new bitmap that the caller then owns.
  int DecodePage(Jbig2Bitmap** page_out);

  int ParseFileHeader();
  int DecodeSequential();
  int DecodeRandomAccess();
  Jbig2Segment* FindSegment(uint32_t number) const;
  Jbig2Segment* FindReferredSegment(const Jbig2Segment* segment, uint8_t type, uint32_t n) const;
  int ProcessSegment(Jbig2Segment* segment);

  // Counts `bytes` against the budget: false (nothing counted) past it.
  bool Reserve(uint64_t bytes);
  void Unreserve(uint64_t bytes) { held_bytes -= bytes < held_bytes ? bytes : held_bytes; }
  // Composes an immediate region onto the page at its place, growing a
  // striped page; the region stays the caller's. 0 or an error code.
  int ComposeRegion(const Jbig2RegionInfo& info, const Jbig2Bitmap* region);
  // Points `rows` (not owning) at the page rows an immediate region may be
  // decoded into directly, growing a striped page for them: when the region
  // spans whole rows and composing it would only copy it there (REPLACE, or
  // OR and XOR onto blank rows), or with `within_rows` also when it covers
  // part of blank rows under OR or XOR; else leaves `rows` without data. 0,
  // or the error of growing the page.
  int PageRowsFor(const Jbig2RegionInfo& info, bool within_rows, Jbig2Bitmap* rows);

 private:
  int DecodeByOrganisation();
  bool AddSegment(Jbig2Segment* segment);
  int ProcessPageInformation();
  // A new page bitmap within the limits and the budget, not filled; else
  // says why not and returns the error code.
  int CreatePage(uint32_t width, uint64_t height);
  int ProcessTables(Jbig2Segment* segment);
  // Grows a striped page down to the region's bottom; 0 or an error code.
  int GrowPageFor(const Jbig2RegionInfo& info);
  void ReleasePage();
};

// Segment handlers of the region segments.
int Jbig2ProcessGenericRegion(Jbig2Document* document, Jbig2Segment* segment);
int Jbig2ProcessRefinementRegion(Jbig2Document* document, Jbig2Segment* segment);
int Jbig2ProcessSymbolDictionary(Jbig2Document* document, Jbig2Segment* segment);
int Jbig2ProcessTextRegion(Jbig2Document* document, Jbig2Segment* segment);
int Jbig2ProcessPatternDictionary(Jbig2Document* document, Jbig2Segment* segment);
int Jbig2ProcessHalftoneRegion(Jbig2Document* document, Jbig2Segment* segment);
