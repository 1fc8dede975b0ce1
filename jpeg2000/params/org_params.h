// The "ORG" cluster: how a writer organises its code-stream (tile-parts,
// PLT and TLM segments). No marker segment carries it.
#pragma once

#include "jpeg2000/params/j2k_params.h"

extern const char kOrgCluster[];
extern const char ORGtparts[];
extern const char ORGgen_plt[];
extern const char ORGgen_tlm[];

class org_params : public j2k_params {
 public:
  org_params();
  j2k_params* new_instance() override { return new org_params; }
  void copy_attributes(j2k_params* source, int skip_components, int discard_levels, bool transpose,
                       bool vflip, bool hflip) override;
  bool accepts_marker_segment(uint16_t, int, const uint8_t*, int&) override { return false; }
  bool parse_marker_segment(uint16_t, int, const uint8_t*, int) override { return false; }
};
