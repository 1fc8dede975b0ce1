// Failures of the incremental decoders (BMP, GIF, PNG): a decoder raises one
// with its message deep inside a step, and the module entry that was called
// catches it, keeps the message as the module's last error and returns its
// failure value. Nothing throws past a module entry.
#pragma once

#include <cstddef>
#include <cstring>

// The module's last-error text: up to 255 characters and the NUL.
constexpr size_t kErrorTextSize = 256;

struct CodecFailure {
  const char* message;
};

[[noreturn]] inline void FailWith(const char* message) { throw CodecFailure{message}; }

// Copies `message` into an error text, cut to 255 characters.
inline void CopyErrorText(char (&text)[kErrorTextSize], const char* message) {
  const size_t length = strnlen(message, kErrorTextSize - 1);
  std::memcpy(text, message, length);
  text[length] = '\0';
}

// Runs one module entry: its result, or 0 with the message in `error_text`
// when the decoder failed.
template <typename Entry>
int RunGuarded(char (&error_text)[kErrorTextSize], Entry entry) {
  try {
    return entry();
  } catch (const CodecFailure& failure) {
    CopyErrorText(error_text, failure.message);
    return 0;
  }
}

// Remembers a decoder's first failure: the decoder stopped somewhere inside
// a step, so every later entry gives the same failure instead of going on.
class FailureLatch {
 public:
  template <typename Entry>
  int Run(char (&error_text)[kErrorTextSize], Entry entry) {
    if (!failure_) {
      try {
        return entry();
      } catch (const CodecFailure& failure) {
        failure_ = failure.message;
      }
    }
    CopyErrorText(error_text, failure_);
    return 0;
  }

 private:
  const char* failure_ = nullptr;
};
