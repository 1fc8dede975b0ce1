// Decodes the bytes of one code-block, as gathered in its block buffer, into
// sign-magnitude samples: the embedded block decoding with every code-block
// style mode (BYPASS, RESET, RESTART, CAUSAL, ERTERM, SEGMARK).
#pragma once

#include "base/memory_manager.h"
#include "jpeg2000/coding/block_coding_passes.h"
#include "jpeg2000/coding/mq_decoder.h"

class block_buffer;

// Code-block style bits of `Cmodes`.
enum block_mode_bits {
  kModeBypass = 1,
  kModeReset = 2,
  kModeRestart = 4,
  kModeCausal = 8,
  kModeErterm = 16,
  kModeSegmark = 32,
};

class block_decoder_interface : public ManagedObject {
 public:
  virtual ~block_decoder_interface() = default;
  // Writes the block's samples into the buffer's first working array: the
  // block in raster order, one word per sample, the row count rounded up to
  // a multiple of 4. Raises no error: damaged or missing bytes decode as
  // they come.
  virtual void decode(block_buffer& block) = 0;
};

class code_block_decoder : public block_decoder_interface {
 public:
  void decode(block_buffer& block) override;

 private:
  void reset_contexts();

  mq_decoder mq_;
  mq_context_state contexts_[kBlockContextCount] = {};
};
