/*
 * Lets tests drive the JPEG 2000 core without a whole decoder. MessageCapture routes the core's
 * errors and warnings into sinks, from which CoreErrorOf and WarningsOf take the message texts for
 * comparison. ParamsStructure reads a SIZ body, such as SizBody makes, and links the other
 * parameter classes to it, after which segments can be dispatched into it. RunSegmentCases joins
 * the two halves, checking for each case either the error or the answer and the values left
 * behind.
 */
#include "tests/jpeg2000/j2k_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/crg_params.h"
#include "jpeg2000/params/org_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"

namespace kqtest {

namespace {

// Text that does not begin with the lead-in comes back whole, so a changed lead-in shows up in the
// comparison.
std::string AfterLeadIn(const std::string& text, const char* lead_in) {
  const size_t length = std::strlen(lead_in);
  return text.compare(0, length, lead_in) == 0 ? text.substr(length) : text;
}

// Appends the low `count` bytes, the highest first: 150 in 4 bytes is 00 00 00 96.
void PutBig(std::string& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(char(uint8_t(value >> (8 * i))));
}

// The tiles of the SIZ geometry. Like the code-stream, it refuses more tiles
// than tile-part headers can name, and tables too large to link.
int TileCount(siz_params* siz, int components) {
  int64_t tiles = 1;
  for (int d = 0; d < 2; ++d) {
    int end = 0, tile_origin = 0, tile_size = 1;
    siz->get(Ssize, 0, d, end);
    siz->get(Stile_origin, 0, d, tile_origin);
    siz->get(Stiles, 0, d, tile_size);
    // Partial tiles count, so the division rounds up: 200 by 150 samples in tiles of 64 make 4 * 3
    // = 12.
    tiles *= (int64_t(end) - tile_origin + tile_size - 1) / tile_size;
  }
  constexpr int64_t kMaxTiles = 65535;
  constexpr int64_t kMaxTableEntries = int64_t(1) << 22;
  // With 65535 tiles the table limit leaves room for 63 components: 65536 * 64 is exactly 2^22.
  if (tiles > kMaxTiles || (tiles + 1) * (components + 1) > kMaxTableEntries) {
    report_core_error("More tiles and components than one code-stream can index.");
  }
  return int(tiles);
}

}  // namespace

void CapturingSink::put_text(const char* value) {
  events.push_back(std::string("text:") + value);
  text += value;
}

void CapturingSink::flush(bool end_of_message) {
  events.push_back(end_of_message ? "end" : "flush");
}

// Clears the text but not the events, so `text` holds the latest message and `events` the whole
// history.
void CapturingSink::start_message() {
  events.push_back("start");
  text.clear();
}

MessageCapture::MessageCapture() {
  set_core_error_handler(&errors);
  set_core_warning_handler(&warnings);
}

// Both slots go back to null and not to an earlier handler, so an outer capture records nothing
// more once an inner one has ended.
MessageCapture::~MessageCapture() {
  set_core_error_handler(nullptr);
  set_core_warning_handler(nullptr);
}

// Catches integers only; an exception of another type passes through to the caller.
std::string CoreErrorOf(const std::function<void()>& action) {
  MessageCapture capture;
  try {
    action();
  } catch (int thrown) {
    EXPECT_EQ(thrown, 1);
    return AfterLeadIn(capture.errors.text, kJ2kCoreErrorLeadIn);
  }
  ADD_FAILURE() << "no core error";
  return "";
}

std::vector<std::string> WarningsOf(const std::function<void()>& action) {
  MessageCapture capture;
  action();
  std::vector<std::string> warnings;
  for (const std::string& event : capture.warnings.events) {
    if (event.rfind("text:", 0) != 0) continue;
    const std::string piece = event.substr(5);
    // Relies on the lead-in arriving as a text of its own. It opens a new warning, and the pieces
    // after it are joined: lead-in, "a", "b" give one warning "ab".
    if (piece == kJ2kCoreWarningLeadIn) {
      warnings.emplace_back();
    } else if (!warnings.empty()) {
      warnings.back() += piece;
    }
  }
  return warnings;
}

// Makes 36 bytes and 3 per component, so 45 for the default three, without the marker code and the
// length field.
std::string SizBody(const SizFields& f) {
  std::string body;
  PutBig(body, f.rsiz, 2);
  for (uint32_t value : {f.width, f.height, f.x_origin, f.y_origin, f.tile_width, f.tile_height,
                         f.tile_x_origin, f.tile_y_origin}) {
    PutBig(body, value, 4);
  }
  PutBig(body, uint32_t(f.ssiz.size()), 2);
  for (uint8_t ssiz : f.ssiz) {
    body.push_back(char(ssiz));
    body.push_back(char(f.x_sampling));
    body.push_back(char(f.y_sampling));
  }
  return body;
}

ParamsStructure::ParamsStructure(const std::string& siz_body, int tiles) {
  owner_.siz = j2k_check_made(new siz_params);
  // `siz` is a reference to owner_.siz, so it already sees the object made above. SIZ must be read
  // and finalized before its component count and geometry are asked for.
  if (!Dispatch(kMarkerSIZ, siz_body)) ADD_FAILURE() << "SIZ not taken";
  siz->finalize();
  int components = 0;
  siz->get(Scomponents, 0, 0, components);
  if (tiles < 0) tiles = TileCount(siz, components);
  LinkNew<cod_params>(siz, tiles, components);
  LinkNew<qcd_params>(siz, tiles, components);
  LinkNew<rgn_params>(siz, tiles, components);
  // POC and ORG are linked per tile but not per component, and CRG with neither, hence the zeros.
  LinkNew<poc_params>(siz, tiles, 0);
  LinkNew<crg_params>(siz, 0, 0);
  LinkNew<org_params>(siz, tiles, 0);
}

bool ParamsStructure::Dispatch(uint16_t code, const std::string& body, int tile, int tile_part) {
  return siz->dispatch_marker_segment(
      code, int(body.size()), reinterpret_cast<const uint8_t*>(body.data()), tile, tile_part);
}

void RunSegmentCases(const std::vector<SegmentCase>& cases, const std::string& siz_body) {
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParamsStructure s(siz_body);
    if (c.error) {
      // A case that expects an error ends here; its `taken` and `check` are not looked at.
      EXPECT_EQ(CoreErrorOf([&] { s.Dispatch(c.code, c.body, c.tile, c.tile_part); }), c.error);
      continue;
    }
    EXPECT_EQ(s.Dispatch(c.code, c.body, c.tile, c.tile_part), c.taken);
    if (c.check) c.check(s);
  }
}

int IntOf(j2k_params* object, const char* name, int record, int field) {
  // An unlikely start value, so that an attribute left unset does not pass for a real one.
  int value = -999;
  EXPECT_TRUE(object->get(name, record, field, value)) << name;
  return value;
}

bool BoolOf(j2k_params* object, const char* name, int record, int field) {
  bool value = false;
  EXPECT_TRUE(object->get(name, record, field, value)) << name;
  return value;
}

float RealOf(j2k_params* object, const char* name, int record, int field) {
  float value = -999;
  EXPECT_TRUE(object->get(name, record, field, value)) << name;
  return value;
}

std::string ByteString(std::initializer_list<int> bytes) {
  std::string out;
  for (int byte : bytes) out.push_back(char(uint8_t(byte)));
  return out;
}

}  // namespace kqtest
