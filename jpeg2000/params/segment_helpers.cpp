/*
 * Answers questions that several marker-segment classes share, from the SIZ cluster or the first
 * bytes of a segment body, and keeps no state between calls.
 */
#include "jpeg2000/params/segment_helpers.h"

#include "jpeg2000/codestream/messages.h"
#include "jpeg2000/params/siz_params.h"
#include "platform/core/byte_order.h"

// Finds the first power of 2 not below `value`: 8 stops at exponent 3, while 6 also stops at 3
// and, as 8 differs from it, gives -1. Zero and negative values stop at exponent 0 and give -1.
int exact_log2(int value) {
  int exponent = 0;
  while (exponent < 31 && (int64_t(1) << exponent) < value) ++exponent;
  return (int64_t(1) << exponent) == value ? exponent : -1;
}

int code_stream_profile(j2k_params* object) {
  j2k_params* siz = object->access_cluster("SIZ");
  int profile = 2;
  if (!siz || !siz->get(Sprofile, 0, 0, profile)) profile = 2;
  return profile;
}

int read_component_field(const uint8_t* body, int num_components) {
  return num_components > 256 ? LoadBigEndian16(body) : body[0];
}

bool accepts_general_or_component(j2k_params* cluster, uint16_t code, int length,
                                  const uint8_t* body, uint16_t general_code,
                                  uint16_t component_code, int& component_index) {
  // The general form needs no length check, as its body is not read here.
  if (code == general_code) {
    component_index = -1;
    return true;
  }
  if (code != component_code || length < 2) return false;
  component_index = read_component_field(body, cluster->num_components());
  return true;
}

void warn_profile_violation_in_tile(j2k_params* object, const char* segments) {
  // A negative tile index marks a main-header object, where the segments are allowed.
  if (object->tile_index() < 0 || code_stream_profile(object) != 0) return;
  report_core_warning("Profile violation detected (code-stream is technically illegal).  ",
                      segments,
                      " marker segments may only appear in the main header of a Profile-0 "
                      "code-stream.  You should set \"Sprofile\" to 1 or 2.  Problem detected in "
                      "tile ",
                      object->tile_index(), ".");
}
