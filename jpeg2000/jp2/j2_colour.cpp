/*
 * Parses a colr box into a colour description and completes it once the rest of the header is
 * known. j2_colour::read branches on the method byte to an enumerated space, a vendor space or an
 * embedded ICC profile. An unknown space or an unusable profile leaves `initialized` false, so a
 * later box can still fill the same object. finalize has to run after the channels are resolved,
 * because vendor colour counts and the CIELab and CIEJab defaults are taken from them.
 */
#include "jpeg2000/jp2/j2_colour.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/j2_channels.h"
#include "jpeg2000/jp2/jp2_box_codes.h"
#include "jpeg2000/jp2/jp2_box_fields.h"

namespace {

const char kTerminatedInside[] =
    "JP2-family data source terminated unexpectedly inside the colour (colr) box.";

constexpr uint32_t kColourTemperature = 0x43540000;  // "CT" and a 16-bit temperature
// The D values are ASCII text right-aligned in the word: 0x44, 0x35, 0x30 spell D50.
constexpr uint32_t kD50 = 0x00443530;
constexpr uint32_t kD65 = 0x00443635;
constexpr uint32_t kD75 = 0x00443735;

// Colours of an enumerated space, 0 for a number we do not know.
int colours_of_enumerated_space(uint32_t space) {
  switch (space) {
    case 0:
    case 15:
    case 17:
      return 1;
    case 12:
    case 13:
      return 4;
    case 1:
    case 3:
    case 4:
    case 9:
    case 11:
    case 14:
    case 16:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

void j2_colour::read(jp2_input_box& box) {
  uint8_t method = 0, approximation = 0;
  int signed_precedence = 0;
  // The approximation byte is only range-checked here and not kept.
  if (!read_u8(box, method) || !read_s8(box, signed_precedence) || !read_u8(box, approximation) ||
      approximation > 4 || method == 0 || method > 4) {
    report_jp2_error(
        "Malformed colour description (colr) box found in JP2-family data source.  Insufficient "
        "fields, or illegal `approx' or `meth' field found in box.");
  }
  precedence = signed_precedence;
  // -1 marks the parameters as not given; finalize fills in the Lab defaults when ranges[0] is
  // still not positive.
  for (int c = 0; c < 3; ++c) precisions[c] = ranges[c] = offsets[c] = -1;
  illuminant = 0;
  temperature = 0;
  if (method == 1) {
    if (!read_enumerated(box)) {
      // Left open for a later colour box of the same header.
      box.close();
      return;
    }
  } else if (method == 4) {
    read_vendor(box);
  } else if (!read_profile(box, method)) {
    // Left open for a later colour box, or the default space.
    box.close();
    return;
  }
  // From here on j2_header closes further colour boxes unread, so the first accepted box wins.
  initialized = true;
  if (!box.close()) {
    report_jp2_error(
        "Malformed JP2 colour description (colr) box found in JP2-family data source.  The box "
        "appears to be too large.");
  }
}

bool j2_colour::read_enumerated(jp2_input_box& box) {
  uint32_t number = 0;
  if (!box.read_big_endian_u32(number)) {
    report_jp2_error(
        "Malformed colour description (colr) box found in JP2-family data source.  Box appears "
        "to terminate prematurely.");
  }
  num_colours = colours_of_enumerated_space(number);
  if (num_colours == 0) return false;
  space = int(number);
  if (space == kJp2CIELab || space == kJp2CIEJab) read_lab_parameters(box);
  return true;
}

void j2_colour::read_lab_parameters(jp2_input_box& box) {
  // Three pairs of range and offset, followed for CIELab by one illuminant word.
  const int wanted = space == kJp2CIELab ? 7 : 6;
  uint32_t words[7] = {};
  int found = 0;
  while (found < wanted && box.read_big_endian_u32(words[found])) ++found;
  if (found == 0) return;  // defaults at finalisation
  if (found < wanted) {
    report_jp2_error(
        "JP2-family data source terminated unexpectedly; unable to read all EP parameter fields "
        "for CIELab or CIEJab enumerated colour space.");
  }
  for (int c = 0; c < 3; ++c) {
    ranges[c] = int(words[2 * c]);
    offsets[c] = int(words[2 * c + 1]);
  }
  if (space != kJp2CIELab) return;
  const uint32_t word = words[6];
  // The low 16 bits carry the temperature: 0x43541964 gives 0x1964, which is 6500.
  if ((word & kColourTemperature) == kColourTemperature) {
    illuminant = kColourTemperature;
    temperature = uint16_t(word);
    return;
  }
  illuminant = word;
  // Any other word is kept as the illuminant with temperature 0, meaning that none is known.
  temperature = word == kD50 ? 5000 : word == kD65 ? 6500 : word == kD75 ? 7500 : 0;
}

bool j2_colour::read_profile(jp2_input_box& box, int method) {
  if (box.remaining_bytes() < 0) report_jp2_error(kTerminatedInside);
  profile = j2k_check_made(new j2_icc_profile);
  const int bytes_read = read_rest_of_box(box, profile->bytes);
  if (box.remaining_bytes() != 0) {
    // Nulled as well as deleted, because the destructor deletes `profile` again.
    delete profile;
    profile = nullptr;
    report_jp2_error(kTerminatedInside);
  }
  try {
    // A profile that parse rejects by throwing does not fail the file. It is dropped and
    // profile_ignored is set, which lets use_default_space step in if no later box is accepted.
    profile->parse(bytes_read);
  } catch (const unusable_icc_profile& unusable) {
    delete profile;
    profile = nullptr;
    profile_ignored = true;
    report_core_warning(unusable.reason,
                        "  The profile is ignored: the image is shown through another colour "
                        "description of the file, or as sRGB or greyscale.");
    return false;
  }
  num_colours = profile->get_num_colours();
  // Method 2 is split by colour count, so 1 colour gives the monochrome space and 3 the restricted
  // one; method 3 gives kJp2IccAny whatever the count.
  if (method == 2) {
    space = num_colours == 1 ? kJp2IccMonochrome : kJp2IccRestricted;
  } else {
    space = kJp2IccAny;
  }
  return true;
}

void j2_colour::use_default_space(int colours) {
  // Without an ignored profile nothing is assumed: `initialized` stays false and finalize reports
  // the absent description.
  if (initialized || !profile_ignored) return;
  // Two channels, such as grey with opacity, become greyscale with 1 colour; four become sRGB with
  // 3.
  space = colours >= 3 ? kJp2SRgb : kJp2Greyscale;
  num_colours = colours >= 3 ? 3 : 1;
  initialized = true;
}

void j2_colour::read_vendor(jp2_input_box& box) {
  space = kJp2VendorSpace;
  // 0 means unknown until finalize takes the count from the channels.
  num_colours = 0;
  if (box.read(vendor_uuid, 16) < 16) report_jp2_error(kTerminatedInside);
  vendor_data_length = read_rest_of_box(box, vendor_data);
}

void j2_colour::finalize(const j2_channels& channels) {
  if (!initialized) {
    report_jp2_error(
        "No colour description found in JP2-family data source, or provided for generating a "
        "JP2-family file!");
  }
  if (num_colours == 0) num_colours = channels.num_colours;
  if (space != kJp2CIELab && space != kJp2CIEJab) return;
  for (int c = 0; c < 3; ++c) {
    // A colour without a channel gets -1, which apply_lab_defaults rejects if it has to derive an
    // offset from it.
    precisions[c] = c < channels.num_colours ? channels.colours[c].bit_depth : -1;
  }
  if (ranges[0] <= 0) apply_lab_defaults();
}

void j2_colour::apply_lab_defaults() {
  // The offsets are powers of two of the a and b precisions, which the
  // channels may leave unknown (-1) or give up to 38 bits.
  const int a_bits = precisions[1], b_bits = precisions[2];
  if (a_bits < 1 || a_bits > 31 || b_bits < 1 || b_bits > 31) {
    report_jp2_error(
        "Incomplete set of colour channel definitions found in a `jp2_channels' object.  This "
        "is likely due to a malformed channel definitions (cdef) box in the JP2-family data "
        "source.");
  }
  // Shifted in 64 bits because 1 << 31 does not fit an int, while the halved results do. With 8
  // bits each scale is 256: CIELab gets offsets 128 and 32 + 64 = 96, CIEJab gets 128 and 128.
  const int64_t a_scale = int64_t(1) << a_bits, b_scale = int64_t(1) << b_bits;
  offsets[0] = 0;
  if (space == kJp2CIELab) {
    ranges[0] = 100;
    ranges[1] = 170;
    ranges[2] = 200;
    offsets[1] = int(a_scale >> 1);
    offsets[2] = int((b_scale >> 3) + (b_scale >> 2));
    if (illuminant == 0 && temperature == 0) illuminant = kD50;
  } else {
    ranges[0] = 0;
    ranges[1] = 255;
    ranges[2] = 255;
    offsets[1] = int(a_scale >> 1);
    offsets[2] = int(b_scale >> 1);
  }
}
