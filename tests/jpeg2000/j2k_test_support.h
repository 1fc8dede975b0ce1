// Shared helpers of the JPEG 2000 tests: capturing message handlers, a
// linked parameter structure as a code-stream makes it, and a byte output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jpeg2000/codestream/heap.h"
#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/byte_output.h"
#include "jpeg2000/params/siz_params.h"

namespace kqtest {

// Records what a handler receives: "start", "text:<text>", "flush" and
// "end" (flush(true)).
class CapturingSink : public message_sink {
 public:
  void put_text(const char* text) override;
  void flush(bool end_of_message) override;
  void start_message() override;

  std::vector<std::string> events;
  std::string text;  // every text put since the last start
};

// Installs capturing handlers in both slots while it lives.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  CapturingSink errors;
  CapturingSink warnings;
};

// Runs `action`, which must end in a core error, and answers the error's
// text after the lead-in ("" when it did not throw the integer 1).
std::string CoreErrorOf(const std::function<void()>& action);

// Runs `action`, which must return, and answers the texts of its warnings
// after their lead-ins, one per warning.
std::vector<std::string> WarningsOf(const std::function<void()>& action);

// A SIZ marker segment body.
struct SizFields {
  uint16_t rsiz = 0;
  uint32_t width = 200, height = 150;   // Xsiz, Ysiz
  uint32_t x_origin = 0, y_origin = 0;  // XOsiz, YOsiz
  uint32_t tile_width = 200, tile_height = 150;
  uint32_t tile_x_origin = 0, tile_y_origin = 0;
  // One per component: three of 8 bits. Not a braced list, whose inlined
  // copy GCC 12 at -O3 takes for a read of uninitialised bytes.
  std::vector<uint8_t> ssiz = std::vector<uint8_t>(3, 7);
  uint8_t x_sampling = 1, y_sampling = 1;  // for every component
};
std::string SizBody(const SizFields& fields);

// The parameter structure of one code-stream, as the code-stream builds it:
// SIZ read from `siz_body`, then COD, QCD, RGN, POC, CRG and ORG linked with
// `tiles` tiles (those of the SIZ geometry when negative) and the image's
// components. Destroying it destroys all.
class ParamsStructure {
 public:
  explicit ParamsStructure(const std::string& siz_body, int tiles = 4);
  ParamsStructure(const ParamsStructure&) = delete;
  ParamsStructure& operator=(const ParamsStructure&) = delete;

  j2k_params* cluster(const char* name) { return siz->access_cluster(name); }
  // dispatch_marker_segment with the body held in a string.
  bool Dispatch(uint16_t code, const std::string& body, int tile = -1, int tile_part = 0);

 private:
  // Destroys the structure, also when building it fails half way.
  struct Owner {
    ~Owner() { delete siz; }
    siz_params* siz = nullptr;
  } owner_;

 public:
  siz_params* const& siz = owner_.siz;
};

// A new object of class T linked to `siz` for the main header, or the core
// error; nothing is left behind when linking fails.
template <typename T>
T* LinkNew(j2k_params* siz, int tiles, int components) {
  T* made = j2k_check_made(new T);
  try {
    made->link(siz, -1, -1, tiles, components);
  } catch (...) {
    delete made;
    throw;
  }
  return made;
}

// One marker segment dispatched into a fresh structure, and what follows.
struct SegmentCase {
  const char* name;
  uint16_t code;
  std::string body;
  int tile = -1;
  int tile_part = 0;
  const char* error = nullptr;  // the core error it ends in, or none
  bool taken = true;            // without an error: what dispatch answers
  std::function<void(ParamsStructure&)> check = nullptr;
};

// Runs every case on a structure made from `siz_body`.
void RunSegmentCases(const std::vector<SegmentCase>& cases, const std::string& siz_body);

// Integer, boolean and real values of an attribute, read with inheritance.
int IntOf(j2k_params* object, const char* name, int record = 0, int field = 0);
bool BoolOf(j2k_params* object, const char* name, int record = 0, int field = 0);
float RealOf(j2k_params* object, const char* name, int record = 0, int field = 0);

// Collects what parameter classes write.
class ByteCollector : public j2k_byte_output {
 public:
  void put_bytes(const uint8_t* bytes, size_t count) override {
    data.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::string data;
};

// Bytes from a list of small integers, for segment bodies in tables.
std::string ByteString(std::initializer_list<int> bytes);

}  // namespace kqtest
