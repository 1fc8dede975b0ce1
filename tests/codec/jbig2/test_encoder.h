// A JBIG2 encoder for the tests, written from ITU-T T.88 alone: the MQ
// arithmetic encoder (Annex E, tests/support/mq_test_coder.h), the integer
// and symbol-ID procedures (Annex A), and generic and refinement regions
// (6.2, 6.3). Its context order must agree with the decoder's, so only the
// independent decoder (jbig2dec) can catch a mistake both share.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/codec/jbig2/test_bitmap.h"
#include "tests/support/mq_test_coder.h"

namespace kqtest {

class MqEncoder {
 public:
  explicit MqEncoder(size_t contexts);
  void Encode(size_t context, int bit) { coder_.Encode(bit, states_.at(context)); }
  // FLUSH; then, with `marker`, the end marker 0xFF 0xAC.
  std::vector<uint8_t> Finish(bool marker);
  // Starts over with fresh contexts of the given count (output kept).
  void ResetContexts(size_t contexts);
  // Starts a new code stream on the same contexts (after Finish).
  void Restart() { coder_.Restart(); }
  // The first `count` contexts become copies of `other`'s.
  void CopyContextsFrom(const MqEncoder& other, size_t count);

 private:
  std::vector<MqCoderContext> states_;
  MqCoder coder_;
};

// IAx (T.88 A.2): `oob` codes the out-of-band value.
class IntEncoder {
 public:
  explicit IntEncoder(MqEncoder* mq, size_t context_base) : mq_(mq), base_(context_base) {}
  void Encode(int64_t value);
  void EncodeOob();

 private:
  void Bit(int bit);
  MqEncoder* mq_;
  size_t base_;
  uint32_t prev_ = 1;
};
// Contexts an IntEncoder takes from `context_base` on.
constexpr size_t kIntContexts = 512;

// IAID (T.88 A.3) of `code_length` bits.
void EncodeIaid(MqEncoder* mq, size_t context_base, int code_length, uint32_t value);

struct GenericOptions {
  int gb_template = 0;
  int at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  bool typical_prediction = false;
  const TestBitmap* skip = nullptr;  // pixels set here are not coded (USESKIP)
};
// Nominal AT pixels of each template.
GenericOptions NominalGeneric(int gb_template, bool typical_prediction = false);
size_t GenericContextCount(int gb_template);
// Codes into `mq` with the template's contexts from `context_base` on.
void EncodeGenericRegion(MqEncoder* mq, const TestBitmap& image, const GenericOptions& options,
                         size_t context_base = 0);
// Coded data ending in the end marker unless `marker` is false: without it
// a decoder that reads on into the next segment may get the last pixels
// wrong.
std::vector<uint8_t> EncodeGeneric(const TestBitmap& image, const GenericOptions& options,
                                   bool marker = true);

struct RefinementOptions {
  int gr_template = 0;
  int at[4] = {-1, -1, -1, -1};
  int dx = 0;
  int dy = 0;
  bool typical_prediction = false;
};
size_t RefinementContextCount(int gr_template);
void EncodeRefinementRegion(MqEncoder* mq, const TestBitmap& image, const TestBitmap& reference,
                            const RefinementOptions& options, size_t context_base);
std::vector<uint8_t> EncodeRefinement(const TestBitmap& image, const TestBitmap& reference,
                                      const RefinementOptions& options, bool marker = true);

}  // namespace kqtest
