// The generic region decoding procedure (ITU-T T.88 6.2), arithmetic and
// MMR-coded, and the generic refinement region procedure (6.3).
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_mq_decoder.h"
#include "codec/jbig2/jbig2_stream.h"

struct Jbig2GenericRegionParams {
  Jbig2Allocator* allocator = nullptr;
  uint32_t mmr = 0;
  uint32_t width = 0;   // GBW
  uint32_t height = 0;  // GBH
  uint8_t gb_template = 0;
  uint32_t typical_prediction = 0;  // TPGDON
  uint32_t use_skip = 0;
  const Jbig2Bitmap* skip = nullptr;
  // A1x, A1y, A2x, A2y, A3x, A3y, A4x, A4y; int because a pattern
  // dictionary places A1 up to 255 pixels left.
  int at[8] = {};
  // Rows of GBW × GBH to decode into instead of a new bitmap; borrowed.
  Jbig2Bitmap* target = nullptr;
};

struct Jbig2RefinementRegionParams {
  Jbig2Allocator* allocator = nullptr;
  uint32_t width = 0;   // GRW
  uint32_t height = 0;  // GRH
  uint32_t gr_template = 0;
  const Jbig2Bitmap* reference = nullptr;
  int32_t reference_dx = 0;
  int32_t reference_dy = 0;
  uint32_t typical_prediction = 0;  // TPGRON
  int at[4] = {};                   // RA1x, RA1y, RA2x, RA2y
};

// Contexts each template needs.
uint32_t Jbig2GenericContextCount(uint8_t gb_template);
uint32_t Jbig2RefinementContextCount(uint32_t gr_template);

// A new bitmap of GBW × GBH (or the target), or none when it cannot be
// created. An empty side gives a bitmap without data.
Jbig2Bitmap* Jbig2DecodeGenericRegion(const Jbig2GenericRegionParams& params,
                                      Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts);
// Decodes from the stream's bit position up to its end and leaves the
// position and bit offset after the coded data. None also when the fax
// decoder's row lists cannot be allocated.
Jbig2Bitmap* Jbig2DecodeGenericRegionMmr(const Jbig2GenericRegionParams& params,
                                         Jbig2Stream* stream);
Jbig2Bitmap* Jbig2DecodeRefinementRegion(const Jbig2RefinementRegionParams& params,
                                         Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts);
// A refinement with arithmetic data of its own, `size` bytes from the
// stream's next byte boundary, as Huffman-coded dictionaries and text regions
// carry them; a size that does not match what was decoded is an error,
// reported as `procedure` followed by the size's name.
Jbig2Bitmap* Jbig2DecodeSizedRefinementRegion(const Jbig2RefinementRegionParams& params,
                                              Jbig2Stream* stream, Jbig2ArithContext* contexts,
                                              uint32_t size, const char* procedure);

// The routines behind the procedures, for tests that compare them: the
// general one gathers each pixel of the template, the fast one keeps the
// context in shift registers. The fast generic routine serves every AT
// placement the standard allows (in a row above, or left on the current
// row); asked for another, the general one runs. The fast refinement
// routine serves the nominal templates with the reference aligned in x.
enum class Jbig2Routine { kChoose, kGeneral, kFast };
// Whether the fast generic routine serves these parameters (which the
// choice then takes).
bool Jbig2GenericFastRoutineFits(const Jbig2GenericRegionParams& params);
Jbig2Bitmap* Jbig2DecodeGenericRegionWith(const Jbig2GenericRegionParams& params,
                                          Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts,
                                          Jbig2Routine routine);
Jbig2Bitmap* Jbig2DecodeRefinementRegionWith(const Jbig2RefinementRegionParams& params,
                                             Jbig2MqDecoder* decoder, Jbig2ArithContext* contexts,
                                             Jbig2Routine routine);
