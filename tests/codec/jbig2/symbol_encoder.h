// Symbol dictionaries and text regions for the tests (ITU-T T.88 6.4, 6.5,
// 7.4.2, 7.4.3), arithmetic coding, from the standard alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/codec/jbig2/segment_writer.h"
#include "tests/codec/jbig2/test_encoder.h"

namespace kqtest {

// One placed symbol: `id` into the region's symbols, its top-left corner,
// and with `refined` the bitmap it is refined into (RDW, RDH follow from the
// sizes; RDX, RDY given).
struct TextInstance {
  uint32_t id = 0;
  int64_t x = 0;
  int64_t y = 0;
  bool refine = false;
  TestBitmap refined;
  int rdx = 0;
  int rdy = 0;
};

struct TextRegionOptions {
  int log_strips = 0;
  int reference_corner = 1;  // 0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right
  bool transposed = false;
  int combination_operator = 0;
  int default_pixel = 0;
  int ds_offset = 0;  // -16 … 15
  bool refine = false;
  int r_template = 0;
  int r_at[4] = {-1, -1, -1, -1};
};

// The values a text region codes, in coding order; each coding supplies
// its own.
class TextValueSink {
 public:
  virtual ~TextValueSink() = default;
  // Codes the first DT, which sets STRIPT to minus it (in strips), and
  // returns it; `first_strip` is the first strip's number.
  virtual int64_t FirstDt(int64_t first_strip) = 0;
  virtual void Dt(int64_t value) = 0;
  virtual void Fs(int64_t value) = 0;
  virtual void Ds(int64_t value) = 0;
  virtual void EndStrip() = 0;
  virtual void CurT(int64_t value) = 0;
  virtual void Id(uint32_t id) = 0;
  virtual void Ri(int value) = 0;
  // RDW, RDH, RDX, RDY, then the refinement of `symbol` into `placed`.
  virtual void Refinement(const int64_t deltas[4], const TestBitmap& placed,
                          const TestBitmap& symbol, const RefinementOptions& options) = 0;
};

// Walks the instances in strip order; `symbols` are the region's symbols by
// ID.
void CodeTextRegion(TextValueSink* sink, const std::vector<TestBitmap>& symbols,
                    const std::vector<TextInstance>& instances, const TextRegionOptions& options);

// The encoder's contexts: one MQ coder over every procedure's contexts.
class TextCoder : public TextValueSink {
 public:
  TextCoder(MqEncoder* mq, size_t base, int id_code_length);
  void Encode(const std::vector<TestBitmap>& symbols, const std::vector<TextInstance>& instances,
              const TextRegionOptions& options, size_t refinement_base);
  // Contexts this coder takes from its base on.
  static size_t ContextCount(int id_code_length);

  int64_t FirstDt(int64_t first_strip) override;
  void Dt(int64_t value) override { dt.Encode(value); }
  void Fs(int64_t value) override { fs.Encode(value); }
  void Ds(int64_t value) override { ds.Encode(value); }
  void EndStrip() override { ds.EncodeOob(); }
  void CurT(int64_t value) override { it.Encode(value); }
  void Id(uint32_t id) override;
  void Ri(int value) override { ri.Encode(value); }
  void Refinement(const int64_t deltas[4], const TestBitmap& placed, const TestBitmap& symbol,
                  const RefinementOptions& options) override;

  IntEncoder dt, fs, ds, it, ri, rdw, rdh, rdx, rdy;
  size_t id_base;
  int id_code_length;
  MqEncoder* mq;
  size_t refinement_base = 0;
};

// A text region segment's data up to its coded instances: the region
// information, the flags (Huffman coding when `huffman_flags` is given, then
// those), the refinement's adaptive pixels and the instance count.
ByteVector TextRegionHeader(const ByteVector& region_info, const TextRegionOptions& options,
                            std::optional<uint16_t> huffman_flags, size_t instance_count);

// The data part of a text region segment, with the symbol count of its
// referred-to dictionaries.
ByteVector TextRegionData(const ByteVector& region_info, uint32_t symbol_count,
                          const std::vector<TestBitmap>& symbols,
                          const std::vector<TextInstance>& instances,
                          const TextRegionOptions& options);

// A new symbol: coded directly; or refined from one earlier symbol
// (`parts` one instance, its `refined` the symbol); or aggregated from
// several instances placed top-left in one strip.
struct NewSymbol {
  TestBitmap bitmap;
  std::vector<TextInstance> parts;
};

struct SymbolDictionaryOptions {
  GenericOptions generic = NominalGeneric(0);
  bool refinement_aggregation = false;
  int r_template = 0;
  int r_at[4] = {-1, -1, -1, -1};
  bool contexts_used = false;
  bool contexts_retained = false;
};

// The data part of a symbol dictionary segment: `inputs` the referred-to
// dictionaries' symbols, `classes` the new symbols by height class (each of
// one height), `exported` a flag for every input then new symbol.
// `export_count` overrides the count of exported symbols when not -1.
// `carried`, when given, holds the generic and refinement contexts a
// dictionary retains: the coder starts from them when the options use
// them, and leaves its own there when the options retain them.
ByteVector SymbolDictionaryData(const std::vector<TestBitmap>& inputs,
                                const std::vector<std::vector<NewSymbol>>& classes,
                                const std::vector<bool>& exported,
                                const SymbolDictionaryOptions& options,
                                int64_t export_count = -1, MqEncoder* carried = nullptr);

}  // namespace kqtest
