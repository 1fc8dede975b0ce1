/*
 * Supplies small parameter classes through which the framework can be tested without a real marker
 * segment. The constructors hand attribute tables to the base class, which later finds values by
 * the names defined here. For a segment, accepts_marker_segment() picks the component from the
 * first byte, and parse_marker_segment() stores the second byte as Tint.
 */
#include "tests/jpeg2000/test_params_class.h"

namespace kqtest {

const char Tint[] = "Tint";
const char Tflag[] = "Tflag";
const char Treal[] = "Treal";
const char Tchoice[] = "Tchoice";
const char Tmodes[] = "Tmodes";
const char Tpairs[] = "Tpairs";
const char Tlist[] = "Tlist";
const char Tglobal[] = "Tglobal";

namespace {

const attribute_declaration kTestAttributes[] = {
    {Tint, "an integer", "I", 0},
    {Tflag, "a boolean", "B", 0},
    {Treal, "a real", "F", 0},
    {Tchoice, "one of three", "(ONE=1,TWO=2,MINUS=-3)", 0},
    {Tmodes, "flags", "[BYPASS=1|RESET=2|RESTART=4|CAUSAL=8|ERTERM=16|SEGMARK=32]", 0},
    {Tpairs, "pairs", "II", MULTI_RECORDS | REPEAT_LAST_RECORD},
    {Tlist, "a list", "I", MULTI_RECORDS},
    {Tglobal, "for all components", "I", ALL_COMPONENTS_ONLY},
};

}  // namespace

test_params::test_params(const char* cluster_name, bool allow_instances)
    : j2k_params(cluster_name, true, true, allow_instances, false),
      allow_instances_(allow_instances) {
  declare_attributes(kTestAttributes);
}

bool test_params::accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                                         int& component_index) {
  // Both bytes of the body are needed, the component here and the value in the parser, so shorter
  // segments are declined by both methods.
  if (code != kTestMarker || length < 2) return false;
  // 0xFF is taken for all components, so a segment cannot address component 255.
  component_index = body[0] == 0xFF ? -1 : body[0];
  return true;
}

bool test_params::parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                                       int tile_part_index) {
  if (code != kTestMarker || length < 2) return false;
  set(Tint, 0, 0, int(body[1]));
  return true;
}

pattern_params::pattern_params(const char* pattern)
    : j2k_params("PAT", true, true, false, false), declaration_{{"Pvalue", "the value", pattern, 0}} {
  // The member table is already filled when the constructor body runs, so it can be declared here.
  declare_attributes(declaration_);
}

}  // namespace kqtest
