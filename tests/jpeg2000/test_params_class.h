// A parameter class for the framework's tests, with one attribute of each
// pattern kind and flag. Segments with code 0xFF70 carry a component byte
// (0xFF for all components) and a value for "Tint".
#pragma once

#include "jpeg2000/params/j2k_params.h"

namespace kqtest {

constexpr uint16_t kTestMarker = 0xFF70;

extern const char Tint[];     // "I"
extern const char Tflag[];    // "B"
extern const char Treal[];    // "F"
extern const char Tchoice[];  // "(ONE=1,TWO=2,MINUS=-3)"
extern const char Tmodes[];   // "[BYPASS=1|RESET=2|RESTART=4|CAUSAL=8|ERTERM=16|SEGMARK=32]"
extern const char Tpairs[];   // "II", MULTI_RECORDS | REPEAT_LAST_RECORD
extern const char Tlist[];    // "I", MULTI_RECORDS
extern const char Tglobal[];  // "I", ALL_COMPONENTS_ONLY

class test_params : public j2k_params {
 public:
  test_params() : test_params("TST", true) {}
  j2k_params* new_instance() override { return new test_params(cluster_name(), allow_instances_); }
  void copy_attributes(j2k_params*, int, int, bool, bool, bool) override {}
  bool accepts_marker_segment(uint16_t code, int length, const uint8_t* body,
                              int& component_index) override;
  bool parse_marker_segment(uint16_t code, int length, const uint8_t* body,
                            int tile_part_index) override;

  // A class of another cluster name, with or without instances.
  test_params(const char* cluster_name, bool allow_instances);

 private:
  bool allow_instances_;
};

// A class whose single attribute has the pattern given to it; declaring it
// throws the pattern when it is not closed.
class pattern_params : public j2k_params {
 public:
  explicit pattern_params(const char* pattern);
  j2k_params* new_instance() override { return nullptr; }
  void copy_attributes(j2k_params*, int, int, bool, bool, bool) override {}
  bool accepts_marker_segment(uint16_t, int, const uint8_t*, int&) override { return false; }
  bool parse_marker_segment(uint16_t, int, const uint8_t*, int) override { return false; }

 private:
  attribute_declaration declaration_[1];  // its pattern differs from object to object
};

}  // namespace kqtest
