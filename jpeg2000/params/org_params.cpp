/*
 * Declares the attributes that steer tile-part division and the PLT and TLM segments, all barred
 * from single-component objects, and copies settings from another object through the base class's
 * get and set.
 */
#include "jpeg2000/params/org_params.h"

const char kOrgCluster[] = "ORG";
const char ORGtparts[] = "ORGtparts";
const char ORGgen_plt[] = "ORGgen_plt";
const char ORGgen_tlm[] = "ORGgen_tlm";

namespace {

const attribute_declaration kOrgAttributes[] = {
    {ORGtparts, "Events that start a new tile-part: R a resolution, L a layer, C a component.",
     "[R=1|L=2|C=4]", ALL_COMPONENTS_ONLY},
    {ORGgen_plt, "Put PLT marker segments into the tile-part headers.", "B", ALL_COMPONENTS_ONLY},
    {ORGgen_tlm,
     "Largest number of tile-parts per tile for which TLM space is reserved; at "
     "most 255.",
     "I", ALL_COMPONENTS_ONLY},
};

}  // namespace

org_params::org_params() : j2k_params(kOrgCluster, true, false, true, false) {
  declare_attributes(kOrgAttributes);
}

void org_params::copy_attributes(j2k_params* source, int, int, bool, bool, bool) {
  int parts = 0;
  bool plt = false;
  // Inheritance is off, so only what the source itself holds is copied; otherwise the attribute
  // stays unset here instead of receiving the local default.
  if (source->get(ORGtparts, 0, 0, parts, false)) set(ORGtparts, 0, 0, parts);
  if (source->get(ORGgen_plt, 0, 0, plt, false)) set(ORGgen_plt, 0, 0, plt);
}
