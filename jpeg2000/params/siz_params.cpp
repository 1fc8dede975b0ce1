/*
 * Holds the attribute table of the SIZ parameter cluster and turns a SIZ marker segment into those
 * attributes. The constructor declares the table before a value can be set, and parsing then reads
 * the fields strictly in the order of the segment: profile, four coordinate pairs, component
 * count, and three bytes for each component. Pairs arrive horizontal first but are stored with the
 * vertical value in field 0.
 */
#include "jpeg2000/params/siz_params.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/segment_reader.h"

namespace {

// Rsiz with only the flag that says extensions may be used, none named.
constexpr uint32_t kRsizExtensionsOnly = 0x8000;

}  // namespace

const char Sprofile[] = "Sprofile";
const char Ssize[] = "Ssize";
const char Sorigin[] = "Sorigin";
const char Stiles[] = "Stiles";
const char Stile_origin[] = "Stile_origin";
const char Scomponents[] = "Scomponents";
const char Ssigned[] = "Ssigned";
const char Sprecision[] = "Sprecision";
const char Ssampling[] = "Ssampling";
// The marker segment does not carry these: parsing leaves them unset and emit_marker_segment
// writes none.
const char Sdims[] = "Sdims";

namespace {

const attribute_declaration kSizAttributes[] = {
    {Sprofile, "Restricted profile: 0 or 1, or 2 for no restriction beyond the standard.", "I", 0},
    {Ssize, "Canvas size (end coordinates): vertical, then horizontal.", "II", 0},
    {Sorigin, "Image origin on the canvas: vertical, then horizontal.", "II", 0},
    {Stiles, "Tile partition size: vertical, then horizontal.", "II", 0},
    {Stile_origin, "Tile origin on the canvas: vertical, then horizontal.", "II", 0},
    {Scomponents, "Number of image components.", "I", 0},
    {Ssigned,
     "Signed samples, one record per component; the last record serves for "
     "further components.",
     "B", MULTI_RECORDS | REPEAT_LAST_RECORD},
    {Sprecision, "Bit depth of each component; the last record repeats.", "I",
     MULTI_RECORDS | REPEAT_LAST_RECORD},
    {Ssampling,
     "Sub-sampling factors of each component, vertical, then horizontal; the "
     "last record repeats.",
     "II", MULTI_RECORDS | REPEAT_LAST_RECORD},
    {Sdims,
     "Dimensions of each component, vertical, then horizontal; the last record "
     "repeats.",
     "II", MULTI_RECORDS | REPEAT_LAST_RECORD},
};

}  // namespace

siz_params::siz_params() : j2k_params("SIZ", false, false, false, false) {
  declare_attributes(kSizAttributes);
}

bool siz_params::accepts_marker_segment(uint16_t code, int, const uint8_t*, int& component_index) {
  component_index = -1;
  return code == kMarkerSIZ;
}

bool siz_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                      int tile_part_index) {
  if (code != kMarkerSIZ || tile_part_index != 0) return false;
  segment_reader in(body, length, "SIZ");
  uint32_t rsiz = in.read(2);
  // The extension flag with no extension named uses only the tools below.
  if (rsiz == kRsizExtensionsOnly) rsiz = 0;
  // Profile codes are shifted on storing: Rsiz 0 becomes Sprofile 2, 1 becomes 0 and 2 becomes 1.
  // emit_marker_segment applies the reverse.
  if (rsiz > 2) report_core_error("Non-Part1 SIZ marker segment encountered!");
  set(Sprofile, 0, 0, rsiz == 0 ? 2 : int(rsiz) - 1);

  // Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz: horizontal first.
  const char* const pairs[] = {Ssize, Sorigin, Stiles, Stile_origin};
  for (const char* name : pairs) {
    // Counting down stores the first value read as field 1, the horizontal one.
    for (int field = 1; field >= 0; --field) {
      const uint32_t value = in.read(4);
      // Attributes are set as int, so a value such as 0x80000000 is refused before the cast could
      // turn it negative.
      if (value > uint32_t(INT32_MAX)) {
        report_core_error(
            "Sorry: Cannot process code-streams whose SIZ marker segment holds coordinates "
            "larger than 2^{31}-1.");
      }
      set(name, 0, field, int(value));
    }
  }

  const int components = int(in.read(2));
  // Two bytes can hold up to 65535, so both ends need a test; it also bounds the loop below.
  if (components < 1 || components > kMaxImageComponents) {
    report_core_error("Illegal number of image components! Must be in the range 1 to 16384.");
  }
  set(Scomponents, 0, 0, components);
  for (int c = 0; c < components; ++c) {
    const uint32_t ssiz = in.read(1);
    // The low seven bits hold the precision less one and the top bit the sign: 0x87 gives signed
    // samples of 8 bits.
    const int precision = int(ssiz & 0x7F) + 1;
    if (precision > kMaxSamplePrecision) {
      report_core_error("Illegal image sample bit-depth, ", precision,
                        ". Legal range is from 1 to 38 bits per sample.");
    }
    set(Ssigned, c, 0, (ssiz & 0x80) != 0);
    set(Sprecision, c, 0, precision);
    set(Ssampling, c, 1, int(in.read(1)));
    set(Ssampling, c, 0, int(in.read(1)));
  }
  in.expect_end();
  return true;
}

void siz_params::report_with_attributes(const char* problem) {
  core_error message;
  message << problem;
  textualize_attributes(message, true);
  message << "\n";
  message.end();
}

int siz_params::count_records(const char* name) {
  int value = 0;
  // Counting starts at 1, so the result is at least 1 even when no record is stored. The loop ends
  // at the first index for which get fails, so this lookup must not repeat the last record.
  int count = 1;
  while (get(name, count, 0, value, false, false)) ++count;
  return count;
}
