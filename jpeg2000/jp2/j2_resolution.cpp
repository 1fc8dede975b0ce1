/*
 * Reads the capture and display sub-boxes of a resolution box into vertical resolutions and
 * horizontal-to-vertical aspect ratios. `read` walks the sub-boxes and `read_sub_box` decodes one,
 * lending its aspect ratio to the other kind until that kind has a resolution of its own. Zero
 * stands for a value not given, and `finalize`, which has to run after `read`, replaces such
 * aspect ratios by 1.
 */
#include "jpeg2000/jp2/j2_resolution.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/jp2/jp2_box_codes.h"
#include "jpeg2000/jp2/jp2_box_fields.h"

namespace {

// numerator / denominator × 10^exponent, one factor of ten at a time.
float scaled_ratio(int numerator, int denominator, int exponent) {
  // 300 / 1 with exponent 2 gives 30000. The exponents come from a signed byte, so a result can
  // overflow to infinity or sink to 0.
  float value = float(numerator) / float(denominator);
  for (; exponent > 0; --exponent) value *= 10.0F;
  for (; exponent < 0; ++exponent) value *= 0.1F;
  return value;
}

// Horizontal over vertical; a vertical resolution lost to underflow gives
// none, which finalize makes 1.
float aspect_ratio(float horizontal, float vertical) {
  return vertical > 0 ? horizontal / vertical : 0.0F;
}

}  // namespace

void j2_resolution::read(jp2_input_box& box) {
  // Either kind of sub-box sets the display aspect, so a positive value marks an earlier
  // resolution box.
  if (display_aspect > 0) {
    report_jp2_error(
        "JP2-family data source contains multiple instances of the resolution (res) box within "
        "the same JP2 header box or compositing layer header box!");
  }
  jp2_input_box sub;
  while (sub.open_sub_box(box)) {
    const uint32_t type = sub.get_box_type();
    if (type == jp2_capture_resolution_4cc || type == jp2_display_resolution_4cc) {
      read_sub_box(sub, type == jp2_capture_resolution_4cc);
    } else {
      // Closing an unknown sub-box unread moves the parent past it and frees `sub` for the next
      // one.
      sub.close();
    }
    // Asking a closed box for another sub-box would raise an error.
    if (!box.is_open()) break;  // a sub-box of rubber length closed it
  }
  if (!(capture_resolution > 0) && !(display_resolution > 0)) {
    report_jp2_error(
        "The JP2 resolution box must contain at least one of the capture or display resolution "
        "sub-boxes.");
  }
  // A tail too short for a sub-box header does not move this box's position, so in a box of known
  // length it is reported here.
  if (!box.close()) {
    report_jp2_error(
        "Malformed resolution box found in JP2-family data source.  Box appears to be too long.");
  }
}

void j2_resolution::read_sub_box(jp2_input_box& box, bool capture) {
  int v_numerator = 0, v_denominator = 0, h_numerator = 0, h_denominator = 0;
  int v_exponent = 0, h_exponent = 0;
  if (!read_u16(box, v_numerator) || !read_u16(box, v_denominator) || !read_u16(box, h_numerator) ||
      !read_u16(box, h_denominator) || !read_s8(box, v_exponent) || !read_s8(box, h_exponent) ||
      v_numerator == 0 || v_denominator == 0 || h_numerator == 0 || h_denominator == 0) {
    report_jp2_error(
        "Malformed capture or display resolution sub-box found in JP2-family data source.  "
        "Insufficient or illegal data fields.");
  }
  if (!box.close()) {
    report_jp2_error(
        "Malformed capture or display resolution sub-box found in JP2-family data source.  Box "
        "appears to be too long.");
  }
  const float vertical = scaled_ratio(v_numerator, v_denominator, v_exponent);
  const float horizontal = scaled_ratio(h_numerator, h_denominator, h_exponent);
  if (capture) {
    capture_aspect = aspect_ratio(horizontal, vertical);
    capture_resolution = vertical;
    // With a capture sub-box alone, the display aspect is borrowed but the display resolution
    // stays 0, so a later display sub-box still replaces it.
    if (!(display_resolution > 0)) display_aspect = aspect_ratio(horizontal, vertical);
  } else {
    display_aspect = aspect_ratio(horizontal, vertical);
    display_resolution = vertical;
    if (!(capture_resolution > 0)) capture_aspect = aspect_ratio(horizontal, vertical);
  }
}

void j2_resolution::finalize() {
  // The negated test also catches a NaN, such as infinity over infinity.
  if (!(display_aspect > 0)) display_aspect = 1.0F;
  if (!(capture_aspect > 0)) capture_aspect = 1.0F;
}
