// The parameter framework through a test class and the COD class: lookup
// with inheritance, records, patterns, dispatch and text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/siz_params.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/test_params_class.h"

namespace {

using kqtest::CoreErrorOf;
using kqtest::test_params;

// A SIZ object with one test cluster of `tiles` × `components` linked to it.
struct TestStructure {
  // The member initialisers below run before this body, so both objects exist when they are
  // linked. Linking puts `main` at tile -1, component -1.
  TestStructure(int tiles, int components) { main->link(siz, -1, -1, tiles, components); }
  // Deleting the SIZ object also destroys the clusters linked to it. `main` must therefore stay on
  // the heap and must not be deleted here, and the same goes for COD objects that tests link
  // later.
  ~TestStructure() { delete siz; }
  // The `false` makes the object when the entry has none of its own, so a test can set a value at
  // a tile or component straight away.
  j2k_params* object(int tile, int component) {
    return main->access_relation(tile, component, 0, false);
  }
  siz_params* siz = new siz_params;
  test_params* main = new test_params;
};

// Values 1 to 4 name the level that holds them, so the number returned shows which object
// answered. With 1, 2 and 3 set, the tile's 3 wins over the main-header component's 2.
TEST(J2kParamsFramework, GetFallsBackFromTileComponentToTileToComponentToMain) {
  struct Case {
    const char* name;
    bool in_main, in_component, in_tile, in_tile_component;
    int expected;  // -1: nothing found
  };
  const Case cases[] = {
      {"main only", true, false, false, false, 1},
      {"main-header component", true, true, false, false, 2},
      {"tile", true, false, true, false, 3},
      {"tile before main-header component", true, true, true, false, 3},
      {"tile-component itself", true, true, true, true, 4},
      {"nothing", false, false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestStructure s(3, 2);
    if (c.in_main) s.main->set(kqtest::Tint, 0, 0, 1);
    if (c.in_component) s.object(-1, 1)->set(kqtest::Tint, 0, 0, 2);
    if (c.in_tile) s.object(1, -1)->set(kqtest::Tint, 0, 0, 3);
    if (c.in_tile_component) s.object(1, 1)->set(kqtest::Tint, 0, 0, 4);
    // In the rows without a tile-component value this call makes an empty object, so the lookup
    // starts at an object that exists but has nothing to give.
    j2k_params* target = s.object(1, 1);
    // A start value of -1 cannot be mistaken for one of the levels.
    int value = -1;
    EXPECT_EQ(target->get(kqtest::Tint, 0, 0, value), c.expected >= 0);
    if (c.expected >= 0) {
      EXPECT_EQ(value, c.expected);
    }
    // Without inheritance only the object's own value counts.
    value = -1;
    // The fifth argument turns inheritance off, so success depends on the tile-component object
    // having a value itself.
    EXPECT_EQ(target->get(kqtest::Tint, 0, 0, value, false), c.in_tile_component);
  }
}

// Main holds two full records of pairs, the tile a half-filled one, and both hold an integer. The
// rows then vary the extension and derived switches of `get` on this one state.
TEST(J2kParamsFramework, RecordsExtensionDerivedValuesAndUnsetEntries) {
  TestStructure s(2, 2);
  s.main->set(kqtest::Tpairs, 0, 0, 10);
  s.main->set(kqtest::Tpairs, 0, 1, 11);
  s.main->set(kqtest::Tpairs, 1, 0, 20);
  s.main->set(kqtest::Tpairs, 1, 1, 21);
  s.main->set(kqtest::Tlist, 0, 0, 5);
  j2k_params* tile = s.object(0, -1);
  tile->set(kqtest::Tpairs, 0, 0, 30);  // record 0 field 1 stays unset
  tile->set(kqtest::Tint, 0, 0, 7);
  // Marks the tile's 7 as derived. A caller that refuses derived values passes over it and gets
  // the 8 of the main object.
  tile->set_derived(kqtest::Tint);
  s.main->set(kqtest::Tint, 0, 0, 8);

  struct Case {
    const char* name;
    j2k_params* object;
    const char* attribute;
    int record, field;
    bool extend, derived;
    bool found;
    int expected;
  };
  // Record 5 of the pairs lies past the end, so extension repeats record 1 and field 1 gives 21.
  // The tile's unset field is reported as not found, although main has 11 there: an existing
  // record stops the fallback.
  const Case cases[] = {
      {"repeat last record", s.main, kqtest::Tpairs, 5, 1, true, true, true, 21},
      {"no extension", s.main, kqtest::Tpairs, 5, 1, false, true, false, 0},
      {"no repeat flag", s.main, kqtest::Tlist, 1, 0, true, true, false, 0},
      {"unset entry of an existing record", tile, kqtest::Tpairs, 0, 1, true, true, false, 0},
      {"set entry of the same record", tile, kqtest::Tpairs, 0, 0, true, true, true, 30},
      {"derived value allowed", tile, kqtest::Tint, 0, 0, true, true, true, 7},
      {"derived value inherits when refused", tile, kqtest::Tint, 0, 0, true, false, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int value = 0;
    // After the value come the three switches: inheritance, which stays on here, then extension
    // and derived values.
    EXPECT_EQ(c.object->get(c.attribute, c.record, c.field, value, true, c.extend, c.derived),
              c.found);
    if (c.found) {
      EXPECT_EQ(value, c.expected);
    }
  }
}

// A row gets the main object and one component object, because the rule on global attributes can
// be broken in a specific component alone. Argument types matter: `1.5`, `true` and `1` pick
// different overloads of `set`, and the type errors come from that choice.
TEST(J2kParamsFramework, SetChecksNamesFieldsTypesRecordsAndTranslators) {
  struct Case {
    const char* name;
    std::function<void(j2k_params* main, j2k_params* component)> action;
    const char* error;  // nullptr: accepted
  };
  using kqtest::Tchoice;
  using kqtest::Tflag;
  using kqtest::Tint;
  using kqtest::Tmodes;
  using kqtest::Treal;
  // For flags, 3 combines defined bits and 0 is the empty set, while 64 has a bit the pattern does
  // not define. A plain translated field accepts just the listed numbers, so -3 passes and 3
  // fails.
  const Case cases[] = {
      {"flags 3", [](j2k_params* m, j2k_params*) { m->set(Tmodes, 0, 0, 3); }, nullptr},
      {"flags 0", [](j2k_params* m, j2k_params*) { m->set(Tmodes, 0, 0, 0); }, nullptr},
      {"flags 64", [](j2k_params* m, j2k_params*) { m->set(Tmodes, 0, 0, 64); },
       "Attempting to set a code-stream attribute field using an integer value which is "
       "incompatible with the flags defined for the field!\nThe attribute name is \"Tmodes\"."},
      {"listed negative translation", [](j2k_params* m, j2k_params*) { m->set(Tchoice, 0, 0, -3); },
       nullptr},
      {"unlisted translation", [](j2k_params* m, j2k_params*) { m->set(Tchoice, 0, 0, 3); },
       "Attempting to set a code-stream attribute field using an integer value which does not "
       "match any of the defined translation values for the field!\nThe attribute name is "
       "\"Tchoice\"."},
      {"boolean from 2", [](j2k_params* m, j2k_params*) { m->set(Tflag, 0, 0, 2); },
       "Attempting to set a boolean code-stream parameter attribute field with an integer not "
       "equal to 0 or 1!\nThe attribute name is \"Tflag\"."},
      {"integer into a real", [](j2k_params* m, j2k_params*) { m->set(Treal, 0, 0, 1); },
       "Attempting to set a floating point code-stream parameter attribute field with the "
       "integer access method!\nThe attribute name is \"Treal\"."},
      {"real into an integer", [](j2k_params* m, j2k_params*) { m->set(Tint, 0, 0, 1.5); },
       "Attempting to set an integer code-stream parameter attribute field with the floating "
       "point access method!\nThe attribute name is \"Tint\"."},
      {"boolean into an integer", [](j2k_params* m, j2k_params*) { m->set(Tint, 0, 0, true); },
       "Attempting to set a non-boolean code-stream parameter attribute field with the boolean "
       "access method!\nThe attribute name is \"Tint\"."},
      {"second record of a single attribute",
       [](j2k_params* m, j2k_params*) { m->set(Tint, 1, 0, 1); },
       "Attempting to write multiple records to a code-stream attribute, \"Tint\", which can "
       "accept only single attributes!"},
      {"unknown name", [](j2k_params* m, j2k_params*) { m->set("Tnone", 0, 0, 1); },
       "Attempt to set a code-stream attribute using the invalid name, \"Tnone\"!"},
      {"field past the pattern", [](j2k_params* m, j2k_params*) { m->set(Tint, 0, 1, 1); },
       "Attempt to set a code-stream attribute, with an invalid field index!\nThe attribute name "
       "is \"Tint\".\nThe field index is 1."},
      {"global attribute in a component",
       [](j2k_params*, j2k_params* c) { c->set(kqtest::Tglobal, 0, 0, 1); },
       "Attempt to set a non-tile-specific code-stream attribute in a specific component!\nThe "
       "attribute name is \"Tglobal\"."},
      {"get of an unknown name",
       [](j2k_params* m, j2k_params*) {
         // Left without a value on purpose in the `get` rows: the call has to throw, and the
         // variable is not read afterwards.
         int v;
         m->get("Tnone", 0, 0, v);
       },
       "Attempt to access a code-stream attribute using the invalid name, \"Tnone\"!"},
      {"integer get of a real",
       [](j2k_params* m, j2k_params*) {
         int v;
         m->get(Treal, 0, 0, v);
       },
       "Attempting to access a floating point code-stream attribute field with the integer "
       "access method!\nThe attribute name is \"Treal\"."},
      {"boolean get of an integer",
       [](j2k_params* m, j2k_params*) {
         bool v;
         m->get(Tint, 0, 0, v);
       },
       "Attempting to access a non-boolean code-stream attribute field with the boolean access "
       "method!\nThe attribute name is \"Tint\"."},
      {"real get of a translation",
       [](j2k_params* m, j2k_params*) {
         // A translated field is stored as an integer, so reading it as a float is refused like
         // any other integer.
         float v;
         m->get(Tchoice, 0, 0, v);
       },
       "Attempting to access an integer code-stream parameter attribute field with the floating "
       "point access method!\nThe attribute name is \"Tchoice\"."},
      {"set_derived of an unknown name", [](j2k_params* m, j2k_params*) { m->set_derived("Tx"); },
       "Invalid attribute name, \"Tx\", supplied to the `j2k_params::set_derived' function."},
      {"delete of an unknown name",
       [](j2k_params* m, j2k_params*) { m->delete_unparsed_attribute("Tx"); },
       "Attempting to delete a non-existent attribute with "
       "\"j2k_params::delete_unparsed_attribute\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, since the accepted rows leave values behind.
    TestStructure s(1, 2);
    j2k_params* component = s.object(-1, 0);
    if (c.error) {
      EXPECT_EQ(CoreErrorOf([&] { c.action(s.main, component); }), c.error);
    } else {
      // Runs without a catch, so an unexpected core error leaves the test body as an exception and
      // fails the test.
      c.action(s.main, component);
    }
  }
}

// Writing record 3 first makes records 0 to 2 exist as well. They have to read as not found rather
// than as zero or as a copy of a neighbour.
TEST(J2kParamsFramework, NewRecordsStartUnset) {
  TestStructure s(0, 0);
  s.main->set(kqtest::Tlist, 3, 0, 9);
  int value = 0;
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(s.main->get(kqtest::Tlist, r, 0, value));
  EXPECT_TRUE(s.main->get(kqtest::Tlist, 3, 0, value));
  EXPECT_EQ(value, 9);
}

// Two stages are checked. A malformed structure is refused when the attribute is declared, by
// throwing the pattern; a malformed translator list gets through that and fails when a value is
// compared with it.
TEST(J2kParamsFramework, BrokenPatternsAreRefused) {
  // An unclosed group is a defect of the class: the pattern itself is thrown.
  for (const char* pattern : {"I(A=1,B=2", "[X=1|Y=2", "Q"}) {
    SCOPED_TRACE(pattern);
    try {
      kqtest::pattern_params broken(pattern);
      // Reached when the constructor accepts the pattern, which is the failure here.
      ADD_FAILURE() << "declared";
    } catch (const char* thrown) {
      // Both sides are `const char*`, so the pointers are compared: the very pattern passed in has
      // to be thrown, not a copy of its text.
      EXPECT_EQ(thrown, pattern);
    }
  }
  // One character more than the 79 that a translator name may have.
  const std::string long_name(80, 'N');
  // Kept in a named string because the table stores its `c_str()`, which has to stay valid through
  // the loop.
  const std::string long_pattern = "(" + long_name + "=1)";
  struct Case {
    const char* pattern;
    const char* error;
  };
  const Case cases[] = {
      {"(NOVALUE,B=2)",
       "String translators in code-stream attribute descriptions must contain an '=' sign! "
       "Problem encountered at: \"NOVALUE,B=2)\"."},
      {"(A=x)",
       "String translators in code-stream attribute descriptions must be identified with "
       "integers and correctly delimited! Problem encountered at: \"A=x)\"."},
      {"(A=1;B=2)",
       "String translators in code-stream attribute descriptions must be identified with "
       "integers and correctly delimited! Problem encountered at: \"A=1;B=2)\"."},
      {long_pattern.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    kqtest::pattern_params params(c.pattern);
    // 7 matches no translator in these patterns, so the search cannot end early at a match and has
    // to run into the broken entry. In "(A=1;B=2)" the number 1 is readable, but the character
    // after it is no valid delimiter.
    const std::string error = CoreErrorOf([&] { params.set("Pvalue", 0, 0, 7); });
    if (c.error) {
      EXPECT_EQ(error, c.error);
    } else {
      // The message quotes the pattern from the faulty translator on, without the opening bracket.
      EXPECT_EQ(error,
                "String translators in code-stream attribute descriptions may not "
                "exceed 79 characters in length! Problem encountered at: \"" +
                    long_name + "=1)\".");
    }
  }
}

// Return values show whether a segment found an object to take it. The values 1 to 5 identify the
// segments, so the later lookups can tell which instance received which.
TEST(J2kParamsFramework, DispatchFindsTheObjectAndItsFreeInstance) {
  TestStructure s(3, 0);
  // The first body byte names the component, with 0xFF for none, and the second is the value to
  // store.
  auto dispatch = [&](j2k_params* on, int component, int value, int tile) {
    const uint8_t body[2] = {uint8_t(component < 0 ? 0xFF : component), uint8_t(value)};
    return on->dispatch_marker_segment(kqtest::kTestMarker, 2, body, tile, 0);
  };
  // Called on any object of the structure; the cluster decides.
  EXPECT_TRUE(dispatch(s.siz, -1, 1, -1));
  EXPECT_FALSE(dispatch(s.main, -1, 2, -1)) << "the main object of a tiled cluster has no second "
                                               "instance";
  // Two segments for the same tile fill instances 0 and 1 in the order of arrival, so 3 and 4 are
  // found there below.
  EXPECT_TRUE(dispatch(s.siz, -1, 3, 2));
  EXPECT_TRUE(dispatch(s.siz, -1, 4, 2));
  // The cluster was linked with no components, so even index 0 is beyond its range.
  EXPECT_FALSE(dispatch(s.siz, 0, 5, 2)) << "component out of range";
  EXPECT_FALSE(dispatch(s.siz, -1, 5, 3)) << "tile out of range";
  int value = 0;
  // An assertion rather than an expectation, since the next line dereferences the result.
  ASSERT_NE(s.main->access_relation(2, -1, 1, true), nullptr);
  s.main->access_relation(2, -1, 1, true)->get(kqtest::Tint, 0, 0, value);
  EXPECT_EQ(value, 4);
  s.main->access_relation(2, -1, 0, true)->get(kqtest::Tint, 0, 0, value);
  EXPECT_EQ(value, 3);
  EXPECT_NE(s.main->access_relation(2, -1, 2, true), nullptr) << "a fresh instance waits";
  // One empty instance is kept ahead of the filled ones, and nothing exists beyond it.
  EXPECT_EQ(s.main->access_relation(2, -1, 3, true), nullptr);

  // A class without instances takes one segment per object.
  cod_params* cod = new cod_params;
  // This cluster has its own dimensions, three tiles and two components, independent of the test
  // cluster's. Once linked it belongs to the SIZ object and is not deleted here.
  cod->link(s.siz, -1, -1, 3, 2);
  const std::string body = kqtest::ByteString({0, 0, 0, 1, 0, 5, 4, 4, 0, 1});
  auto dispatch_cod = [&](int tile) {
    return s.siz->dispatch_marker_segment(kMarkerCOD, int(body.size()),
                                          reinterpret_cast<const uint8_t*>(body.data()), tile, 0);
  };
  EXPECT_TRUE(dispatch_cod(-1));
  // The main object has already been filled by the line before, and COD offers no further
  // instance, so the repeat is turned away. The same holds for tile 1.
  EXPECT_FALSE(dispatch_cod(-1));
  EXPECT_TRUE(dispatch_cod(1));
  EXPECT_FALSE(dispatch_cod(1));
}

// Tiles 1 and 2 get a specific object in different clusters, so the check on the SIZ object has to
// look through the whole structure. No value is set: the object's existence is enough.
TEST(J2kParamsFramework, TypicalTilesHaveNoSpecificObject) {
  TestStructure s(3, 2);
  cod_params* cod = new cod_params;
  cod->link(s.siz, -1, -1, 3, 2);
  s.main->access_relation(-1, 1, 0, false);  // main-header component objects keep tiles typical
  cod->access_relation(2, -1, 0, false);
  s.main->access_relation(1, 0, 0, false);
  EXPECT_TRUE(s.siz->check_typical_tile(0));
  EXPECT_FALSE(s.siz->check_typical_tile(1));
  EXPECT_FALSE(s.siz->check_typical_tile(2));
  // Tiles are numbered 0 to 2, so 3 is the first index out of range.
  EXPECT_EQ(CoreErrorOf([&] { s.siz->check_typical_tile(3); }),
            "Invalid `tile_idx' supplied to `j2k_params::check_typical_tile'.");
}

// Linking alone counts as no change. The value is set deep in the test cluster and asked for at
// the SIZ object, so the query has to cover linked objects too.
TEST(J2kParamsFramework, ChangesAreNotedOnceValuesDiffer) {
  TestStructure s(2, 2);
  EXPECT_FALSE(s.siz->any_changes());
  s.object(1, 1)->set(kqtest::Tint, 0, 0, 3);
  EXPECT_TRUE(s.siz->any_changes());
}

// The values 1 to 4 sit at main, at tile 1, at tile 1 component 0 and at tile 0 component 1, so a
// result shows which of them survived a deletion.
TEST(J2kParamsFramework, DeletingAnAttributeReachesTheObjectsBelow) {
  TestStructure s(2, 2);
  s.main->set(kqtest::Tint, 0, 0, 1);
  s.object(1, -1)->set(kqtest::Tint, 0, 0, 2);
  s.object(1, 0)->set(kqtest::Tint, 0, 0, 3);
  s.object(0, 1)->set(kqtest::Tint, 0, 0, 4);
  // Acts on tile 1 and its components: 2 and 3 go, and the lookup at tile 1 component 0 falls
  // through to main's 1.
  s.object(1, -1)->delete_unparsed_attribute(kqtest::Tint);
  int value = 0;
  EXPECT_TRUE(s.object(1, 0)->get(kqtest::Tint, 0, 0, value));
  EXPECT_EQ(value, 1) << "tile and tile-component values are gone";
  // Inheritance is off, so success proves that tile 0 component 1 still has its own 4.
  EXPECT_TRUE(s.object(0, 1)->get(kqtest::Tint, 0, 0, value, false));
  // From the main object the deletion reaches all tiles, so with inheritance on there is nothing
  // left to find.
  s.main->delete_unparsed_attribute(kqtest::Tint);
  EXPECT_FALSE(s.object(0, 1)->get(kqtest::Tint, 0, 0, value));
}

// Main values get no suffix, tile values ":T2" and tile-component values ":T2C1". Flags are
// written by name, so 3 gives "BYPASS,RESET", while a value without set flags is written as 0.
TEST(J2kParamsFramework, AttributesAreWrittenAsLines) {
  TestStructure s(3, 2);
  s.siz->set(Ssize, 0, 0, 1000);
  s.siz->set(Ssize, 0, 1, 2000);
  s.main->set(kqtest::Tmodes, 0, 0, 3);
  s.main->set(kqtest::Tchoice, 0, 0, -3);
  s.main->set(kqtest::Tflag, 0, 0, true);
  s.main->set(kqtest::Treal, 0, 0, 0.25);
  s.object(2, -1)->set(kqtest::Tpairs, 0, 0, 1);
  s.object(2, -1)->set(kqtest::Tpairs, 0, 1, 2);
  s.object(2, -1)->set(kqtest::Tpairs, 1, 0, 3);
  s.object(2, -1)->set(kqtest::Tpairs, 1, 1, 4);
  s.object(2, 1)->set(kqtest::Tint, 0, 0, 255);
  s.object(2, 1)->set(kqtest::Tmodes, 0, 0, 0);

  kqtest::CapturingSink sink;
  s.siz->textualize_attributes(sink, false);
  EXPECT_EQ(sink.text, "Ssize={1000,2000}\n");
  // The sink collects text across calls, so it is emptied before the next comparison.
  sink.text.clear();
  // Covers the range from -1, the main header, to tile 2. Tiles 0 and 1 hold no values and add no
  // lines.
  s.siz->textualize_tile_attributes(sink, -1, 2, true);
  EXPECT_EQ(sink.text,
            "Ssize={1000,2000}\n"
            "Tflag=yes\nTreal=0.250000\nTchoice=MINUS\nTmodes=BYPASS,RESET\n"
            "Tpairs:T2={1,2},{3,4}\n"
            "Tint:T2C1=255\nTmodes:T2C1=0\n");
  sink.text.clear();
  // The mode of the sink changes how integers are written, so 255 becomes "ff".
  sink.set_hex_mode(true);
  s.object(2, 1)->textualize_attributes(sink, false);
  EXPECT_EQ(sink.text, "Tint:T2C1=ff\nTmodes:T2C1=0\n");

  // Setting field 1 alone leaves field 0 of the same record unset. Such a record has no complete
  // text form, so writing it ends in an error that names the gap.
  s.object(1, -1)->set(kqtest::Tpairs, 0, 1, 5);
  EXPECT_EQ(CoreErrorOf([&] { s.object(1, -1)->textualize_attributes(sink, false); }),
            "Attempting to textualize a code-stream parameter attribute, which has only partially "
            "been set!\nError occurred in attribute \"Tpairs\" in field 0 of record 0.");
}

TEST(J2kParamsFramework, LinkRefusesWhatTheClassCannotHold) {
  // Held directly instead of through TestStructure, because the rows call `link` themselves. The
  // lambdas capture this pointer by reference.
  siz_params* siz = new siz_params;
  struct Case {
    const char* name;
    std::function<void()> action;
    const char* error;
  };
  const Case cases[] = {
      {"tiles for a class without tiles",
       [&] {
         // A stack object is possible here because the refused `link` leaves it outside the
         // structure, so nothing else will delete it.
         siz_params other;
         other.link(siz, -1, -1, 2, 0);
       },
       "Illegal tile or component indices supplied to `j2k_params::link'.  Probably attempting "
       "to specialize a parameter object to a specific tile or component, where the parameter "
       "class in questions does not support tile or component diversity."},
      {"other dimensions than the cluster's",
       [&] {
         cod_params* other = new cod_params;
         try {
           other->link(siz, -1, 0, 2, 3);
         } catch (int) {
           // The refused object has not been taken over by the structure, so it is deleted here.
           // The rethrow passes the core error on to CoreErrorOf.
           delete other;
           throw;
         }
       },
       "Call to `j2k_params::link' specifies a different number of tiles or components to the "
       "number with which the first parameter object of the same class was linked."},
      {"a second object for one entry",
       [&] {
         cod_params* other = new cod_params;
         try {
           // Entry (1, 1) already has its object, and the dimensions 2 by 2 match, so the occupied
           // entry is the reason for the refusal.
           other->link(siz, 1, 1, 2, 2);
         } catch (int) {
           delete other;
           throw;
         }
       },
       "Call to `j2k_params::link' specifies the same cluster name, tile and component indices "
       "as an existing linked object, which does not support multiple instances."},
  };
  (new cod_params)->link(siz, -1, -1, 2, 2);
  (new cod_params)->link(siz, 1, 1, 2, 2);
  // The actions run here and not when the table is built, so both COD objects are already linked
  // when the second and third rows need them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoreErrorOf(c.action), c.error);
  }
  // Also frees the two COD objects that were linked successfully.
  delete siz;
}

}  // namespace
