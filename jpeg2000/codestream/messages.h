// Messages of the JPEG 2000 decoder. A report builds a message object with
// the lead-in of its area, puts the text piece by piece and ends it: an
// error ends by throwing the integer 1, a warning returns. The text goes to
// the handler of the matching slot, and the product installs none.
#pragma once

#include <cstdint>
#include <type_traits>

extern const char kJ2kCoreErrorLeadIn[];    // "JPEG 2000 Core Error:\n"
extern const char kJ2kCoreWarningLeadIn[];  // "JPEG 2000 Core Warning:\n"
extern const char kJp2ErrorLeadIn[];        // "Error in JP2 File Format Support:\n"
extern const char kJ2kRegionErrorLeadIn[];  // "Error in JPEG 2000 Region Decompressor:\n"

// Receiver of message text. The base receives and does nothing.
class message_sink {
 public:
  message_sink() = default;
  message_sink(const message_sink&) = delete;
  message_sink& operator=(const message_sink&) = delete;
  virtual ~message_sink() = default;
  virtual void put_text(const char16_t* text) {}
  virtual void put_text(const char* text) {}
  virtual void flush(bool end_of_message = false) {}
  virtual void start_message() {}

  // Integers put through put_integer are written in hexadecimal while set.
  void set_hex_mode(bool on) { hex_mode_ = on; }
  bool hex_mode() const { return hex_mode_; }

  // Formats the integer ("%d", or "%x" in hexadecimal mode) and puts it.
  void put_integer(int64_t value);
  // Formats the value as "%f" does and puts it.
  void put_real(double value);

 private:
  bool hex_mode_ = false;
};

// What errors and warnings share: the handler taken from the slot when the
// message is made, which sees start_message, the pieces, then flush(true).
class core_message : public message_sink {
 public:
  void put_text(const char16_t*) override {}
  void put_text(const char* text) override;
  void flush(bool end_of_message = false) override;
  void start_message() override {}

  core_message& operator<<(const char* text) {
    put_text(text);
    return *this;
  }
  template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
  core_message& operator<<(Integer value) {
    put_integer(int64_t(value));
    return *this;
  }
  core_message& operator<<(double value) {
    put_real(value);
    return *this;
  }

 protected:
  core_message(message_sink* handler, const char* lead_in);
  // Delivers the end of the message to the handler.
  void deliver_end();

 private:
  message_sink* handler_;
};

class core_error : public core_message {
 public:
  explicit core_error(const char* lead_in = kJ2kCoreErrorLeadIn);
  // Ends the message: the handler's flush(true), then the throw of 1.
  [[noreturn]] void end();
};

class core_warning : public core_message {
 public:
  explicit core_warning(const char* lead_in = kJ2kCoreWarningLeadIn);
  // Ends the message and returns.
  void end();
};

// One-call reports: every piece is put in turn after the lead-in.
template <typename... Pieces>
[[noreturn]] void report_error_after(const char* lead_in, const Pieces&... pieces) {
  core_error message(lead_in);
  (message << ... << pieces);
  message.end();
}

template <typename... Pieces>
[[noreturn]] void report_core_error(const Pieces&... pieces) {
  report_error_after(kJ2kCoreErrorLeadIn, pieces...);
}

// Errors of the JP2 file-format support and of the region decompressor
// (with its channel mapping).
[[noreturn]] inline void report_jp2_error(const char* text) {
  report_error_after(kJp2ErrorLeadIn, text);
}
[[noreturn]] inline void region_error(const char* text) {
  report_error_after(kJ2kRegionErrorLeadIn, text);
}

template <typename... Pieces>
void report_core_warning(const Pieces&... pieces) {
  core_warning message;
  (message << ... << pieces);
  message.end();
}

// Fills a handler slot; for tests only, the product leaves both empty.
void set_core_error_handler(message_sink* handler);
void set_core_warning_handler(message_sink* handler);
