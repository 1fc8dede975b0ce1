// Huffman-coded symbol dictionaries and text regions for the tests (ITU-T
// T.88 6.4, 6.5, 7.4.2, 7.4.3 with SDHUFF and SBHUFF 1), from the standard
// alone.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/codec/jbig2/huffman_encoder.h"
#include "tests/codec/jbig2/symbol_encoder.h"

namespace kqtest {

// A text region's Huffman flags and the tables they select.
struct TextHuffmanTables {
  uint32_t flags = 0;
  const HuffmanTableCoder* fs = nullptr;
  const HuffmanTableCoder* ds = nullptr;
  const HuffmanTableCoder* dt = nullptr;
  const HuffmanTableCoder* rdw = nullptr;
  const HuffmanTableCoder* rdh = nullptr;
  const HuffmanTableCoder* rdx = nullptr;
  const HuffmanTableCoder* rdy = nullptr;
  const HuffmanTableCoder* rsize = nullptr;
};
// The tables `flags` select; selectors of user tables take them from `user`
// in order (FS, DS, DT, RDW, RDH, RDX, RDY, RSIZE).
TextHuffmanTables SelectTextTables(uint32_t flags,
                                   const std::vector<const HuffmanTableCoder*>& user = {});

// Codes the values into `out`; refinements go through `refinement`, whose
// contexts last across instances, each as its own code stream.
class HuffmanTextCoder : public TextValueSink {
 public:
  // Without `sizes_given` every RSIZE is coded 0, the size not given.
  HuffmanTextCoder(BitWriter* out, const TextHuffmanTables& tables, std::vector<int> id_lengths,
                   int log_strips, MqEncoder* refinement, bool sizes_given = true);

  int64_t FirstDt(int64_t first_strip) override;
  void Dt(int64_t value) override { tables_.dt->Encode(out_, value); }
  void Fs(int64_t value) override { tables_.fs->Encode(out_, value); }
  void Ds(int64_t value) override { tables_.ds->Encode(out_, value); }
  void EndStrip() override { tables_.ds->EncodeOob(out_); }
  void CurT(int64_t value) override { out_->Put(uint64_t(value), log_strips_); }
  void Id(uint32_t id) override;
  void Ri(int value) override { out_->Put(uint64_t(value), 1); }
  void Refinement(const int64_t deltas[4], const TestBitmap& placed, const TestBitmap& symbol,
                  const RefinementOptions& options) override;

 private:
  BitWriter* out_;
  TextHuffmanTables tables_;
  std::vector<int> id_lengths_;
  std::vector<uint32_t> id_codes_;
  int log_strips_;
  MqEncoder* refinement_;
  bool sizes_given_;
};

// The refinement of `symbol` into `placed` as its own code stream on the
// contexts of `refinement`.
ByteVector RefinementChunk(MqEncoder* refinement, const TestBitmap& placed,
                           const TestBitmap& symbol, const RefinementOptions& options);

// The data part of a Huffman text region segment: the symbol ID table codes
// symbol i with `id_lengths[i]` bits.
ByteVector HuffmanTextRegionData(const ByteVector& region_info,
                                 const std::vector<TestBitmap>& symbols,
                                 const std::vector<TextInstance>& instances,
                                 const TextRegionOptions& options,
                                 const TextHuffmanTables& tables,
                                 const std::vector<int>& id_lengths);

struct HuffmanDictionaryOptions {
  bool refinement_aggregation = false;
  int r_template = 0;
  int r_at[4] = {-1, -1, -1, -1};
  bool mmr = false;  // collective bitmaps MMR-coded, else stored plain
  int dh_selector = 0;
  int dw_selector = 0;
  bool bmsize_user = false;
  bool agg_instances_user = false;
  // User tables in the order DH, DW, BMSIZE, AGGINST, for the selectors
  // that ask for one.
  std::vector<const HuffmanTableCoder*> user;
  bool contexts_used = false;
  bool contexts_retained = false;
  // Without it every refinement's BMSIZE or RSIZE is 0, the size not given.
  bool refinement_sizes = true;
};

// As SymbolDictionaryData, Huffman-coded; `carried` holds refinement
// contexts only.
ByteVector HuffmanSymbolDictionaryData(const std::vector<TestBitmap>& inputs,
                                       const std::vector<std::vector<NewSymbol>>& classes,
                                       const std::vector<bool>& exported,
                                       const HuffmanDictionaryOptions& options,
                                       int64_t export_count = -1, MqEncoder* carried = nullptr);

}  // namespace kqtest
