// Buffered byte input of the code-stream reader. Loads go just behind a few
// pushback bytes, so that a marker code and its length can be put back in
// front of fresh data. While marker exclusion is on, an SOP or SOT marker
// met inside packet data (or, rejecting all, any code from 0xFF90) is put
// back and thrown as its 16-bit code, so that the packet reader stops there.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class codestream_input : public ManagedObject {
 public:
  static constexpr int kPushbackBytes = 6;
  static constexpr int kLoadBytes = 512;

  codestream_input() = default;
  codestream_input(const codestream_input&) = delete;
  codestream_input& operator=(const codestream_input&) = delete;
  virtual ~codestream_input() = default;

  // Skips up to `count` bytes and answers how many were skipped.
  virtual int skip(int count);

  // False when the input is exhausted. Inline: the packet reader takes every
  // header byte through here.
  bool get(uint8_t& byte) {
    if (exhausted_) return false;
    if (next_ == end_ && !refill()) return false;
    byte = *next_++;
    if (exclusion_) {
      if (previous_was_ff_ && byte >= 0x90) handle_marker_byte(byte);
      previous_was_ff_ = (byte == 0xFF);
    }
    return true;
  }
  void putback(uint8_t byte) { *--next_ = byte; }
  // The high byte ends up first.
  void putback(uint16_t code) {
    putback(uint8_t(code));
    putback(uint8_t(code >> 8));
  }

  // Copies up to `count` bytes; 0 at once when exhausted.
  int read(uint8_t* buffer, int count);

  bool exhausted() const { return exhausted_; }
  void set_exhausted() { exhausted_ = true; }
  bool exclusion() const { return exclusion_; }
  // Switching exclusion on also starts a fresh byte pairing; `reject_all`
  // throws every code from 0xFF90 instead of only SOP and SOT.
  void enable_exclusion(bool reject_all) {
    exclusion_ = true;
    previous_was_ff_ = false;
    reject_all_ = reject_all;
  }
  // Exclusion off, forgetting a trailing 0xFF once the input is exhausted.
  void disable_exclusion() {
    exclusion_ = false;
    if (exhausted_) previous_was_ff_ = false;
  }

 protected:
  // Loads the next data at the load position; false at the end.
  virtual bool refill() = 0;

  uint8_t* load_position() { return buffer_ + kPushbackBytes; }
  void empty_buffer() { next_ = end_ = load_position(); }
  int bytes_loaded() const { return int(end_ - (buffer_ + kPushbackBytes)); }

  uint8_t buffer_[kPushbackBytes + kLoadBytes];
  uint8_t* next_ = buffer_ + kPushbackBytes;
  uint8_t* end_ = buffer_ + kPushbackBytes;
  bool exhausted_ = false;

 private:
  // Decides whether the 0xFF and `byte` just taken start a marker; throws
  // its code when they do.
  void handle_marker_byte(uint8_t byte);
  // Takes up to `count` bytes, copying them when `out` is set.
  int take(uint8_t* out, int count);

  bool exclusion_ = false;
  bool previous_was_ff_ = false;
  bool reject_all_ = false;
};
