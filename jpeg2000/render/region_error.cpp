/*
 * Control ends in end(), which throws after lead-in and text.
 */
#include "jpeg2000/render/region_error.h"

#include "jpeg2000/codestream/messages.h"

void region_error(const char* text) {
  core_error error(kJ2kRegionErrorLeadIn);
  error << text;
  error.end();
}
