#include "codec/basic_encoders.h"

namespace {

constexpr uint32_t kMaxRunLength = 128;
constexpr uint8_t kEndOfData = 128;

// The run being collected: `length` bytes from `start`, either all equal
// (a repeat run) or taken as they come (a literal run).
struct Run {
  const uint8_t* start;
  uint32_t length;
  bool repeat;
};

void FlushRun(const Run& run, EncoderSink& sink) {
  if (run.repeat) {
    sink.Put(uint8_t(257 - run.length));
    sink.Put(run.start[0]);
  } else {
    sink.Put(uint8_t(run.length - 1));
    sink.Put(run.start, run.length);
  }
}

}  // namespace

uint64_t EncodeRunLength(const uint8_t* src, uint32_t size, uint8_t* dest) {
  EncoderSink sink(dest);
  if (size > 0) {
    Run run{src, 1, false};
    for (uint32_t i = 1; i < size; i++) {
      const uint8_t* byte = src + i;
      const bool same_as_last = *byte == byte[-1];
      if (run.length == kMaxRunLength) {
        FlushRun(run, sink);
        run = Run{byte, 1, false};
      } else if (run.repeat) {
        if (same_as_last) {
          run.length++;
        } else {
          FlushRun(run, sink);
          run = Run{byte, 1, false};
        }
      } else if (!same_as_last) {
        run.length++;
      } else if (run.length == 1) {
        run = Run{run.start, 2, true};
      } else {
        // The literal run's last byte starts a repeat run with this one.
        FlushRun(Run{run.start, run.length - 1, false}, sink);
        run = Run{byte - 1, 2, true};
      }
    }
    FlushRun(run, sink);
  }
  sink.Put(kEndOfData);
  return sink.count();
}
