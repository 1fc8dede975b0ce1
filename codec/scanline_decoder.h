// Base of the row-by-row image decoders. Users ask for rows by number in any
// order; the base turns each request into restarts and next-row decodes of
// the concrete decoder, and can keep the whole decoded image in a row cache.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PauseIndicator;

class ScanlineDecoder : public ManagedObject {
 public:
  ScanlineDecoder() = default;
  ScanlineDecoder(const ScanlineDecoder&) = delete;
  ScanlineDecoder& operator=(const ScanlineDecoder&) = delete;
  virtual ~ScanlineDecoder();

  // Source bytes consumed so far; -1 when the decoder cannot tell.
  virtual int32_t GetSrcOffset() { return -1; }
  // Shrinks the output where the decoder can, then (re)creates the row cache
  // for the output size.
  virtual void DownScale(int32_t dest_width, int32_t dest_height);
  // Row `line` (0 … height − 1), or null outside the image, when a restart
  // fails or when the decoder has no row. The row stays valid until the next
  // call on this decoder; a cached row until the cache is freed.
  virtual const uint8_t* GetScanline(int32_t line);
  // Decodes ahead so that row `line` comes next, never past the last row.
  // Gives 1 when `pause` interrupted the work, else 0.
  virtual int SkipToScanline(int32_t line, PauseIndicator* pause);
  virtual int32_t GetWidth() { return output_width_; }
  virtual int32_t GetHeight() { return output_height_; }
  virtual int32_t CountComps() { return n_comps_; }
  virtual int32_t GetBPC() { return bpc_; }
  virtual int32_t GetFlag() { return flag_; }
  virtual void ClearImageData();

 protected:
  // Restarts decoding at row 0.
  virtual bool Rewind() = 0;
  // Decodes the next row; null when there is none.
  virtual const uint8_t* GetNextLine() = 0;
  // Adapts the output width, height and pitch to the requested size.
  virtual void ApplyDownScale(int32_t dest_width, int32_t dest_height) = 0;
  // Makes the next row request rewind first, for a decoder whose rows
  // changed.
  void RewindBeforeNextRow() { next_line_ = -1; }

  int32_t orig_width_ = 0;
  int32_t orig_height_ = 0;
  int32_t scale_denom_ = 1;
  int32_t output_width_ = 0;
  int32_t output_height_ = 0;
  int32_t n_comps_ = 0;
  int32_t bpc_ = 0;
  int32_t pitch_ = 0;
  int32_t flag_ = 0;

 private:
  // Header of the cache block; the rows follow it.
  struct RowCache {
    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t rows_cached;
    uint8_t* Row(int32_t line) {
      return reinterpret_cast<uint8_t*>(this + 1) + int64_t{line} * pitch;
    }
  };

  // One GetNextLine, kept as the last row and appended to the cache when it
  // is the next one the cache lacks.
  const uint8_t* ReadNextRow();
  void FreeRowCache();

  int32_t next_line_ = -1;  // -1: not started
  const uint8_t* last_line_ = nullptr;
  RowCache* row_cache_ = nullptr;
};
