// Destroying parameter structures: every object exactly once, whichever
// goes first, no entry left naming a destroyed object, and a bound on the
// objects that tile and component headers can make.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/support/memory_guard.h"

namespace {

using kqtest::ByteString;
using kqtest::ParamsStructure;

// The sixth byte holds the decomposition levels, 5 here against 3 in `Coc`, so a level count tells
// which segment an object got its value from.
const std::string kCod = ByteString({0, 0, 0, 1, 0, 5, 4, 4, 0, 1});
// One byte for the component index fits structures of up to 256 components; the larger test below
// builds its own two-byte form.
std::string Coc(int component) { return ByteString({component, 0, 3, 4, 4, 0, 0}); }
const std::string kPoc = ByteString({0, 0, 0, 1, 3, 3, 1});

// Reads through every entry of the COD table, so that ASan reports any
// entry that names a destroyed object.
void ReadEveryEntry(ParamsStructure& s) {
  j2k_params* cod = s.cluster(kCodCluster);
  // Index -1 stands for the main header or for no specific component, so T tiles and C components
  // give (T + 1) * (C + 1) entries.
  for (int t = -1; t < cod->num_tiles(); ++t) {
    for (int c = -1; c < cod->num_components(); ++c) {
      int levels = 0;
      j2k_params* object = cod->access_relation(t, c, 0, true);
      ASSERT_NE(object, nullptr);
      object->get(Clevels, 0, 0, levels);
      EXPECT_TRUE(levels == 5 || levels == 3) << "tile " << t << " component " << c;
    }
  }
}

// A row builds objects, may delete some by hand, and leaves the rest to the structure's
// destructor. A block freed twice or left behind shows in the allocator's count or under ASan.
TEST(J2kParamsDestruction, EveryObjectGoesExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(ParamsStructure&)> build;
    // Deletes some objects before the whole structure goes (may be empty).
    std::function<void(ParamsStructure&)> delete_first;
  };
  auto cod = [](ParamsStructure& s) { return s.cluster(kCodCluster); };
  const Case cases[] = {
      {"tile-header COC alone", [](ParamsStructure& s) { s.Dispatch(kMarkerCOC, Coc(1), 2); },
       nullptr},
      {"tile COD before main COC",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerCOD, kCod, 1);
         s.Dispatch(kMarkerCOC, Coc(0));
       },
       nullptr},
      {"main COC before tile COD",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerCOC, Coc(0));
         s.Dispatch(kMarkerCOD, kCod, 1);
         s.Dispatch(kMarkerCOC, Coc(2), 3);
       },
       nullptr},
      {"POC instances",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerPOC, kPoc);
         s.Dispatch(kMarkerPOC, kPoc, 0, 0);
         s.Dispatch(kMarkerPOC, kPoc, 0, 1);
         s.Dispatch(kMarkerPOC, kPoc, 2, 0);
       },
       [](ParamsStructure& s) {
         // Removes the second instance of tile 0 and the first of tile 2, leaving the destructor a
         // chain that was cut by hand.
         delete s.cluster(kPocCluster)->access_unique(0, -1, 1);
         delete s.cluster(kPocCluster)->access_unique(2, -1, 0);
       }},
      {"tile object first",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerCOC, Coc(0));
         s.Dispatch(kMarkerCOD, kCod, 1);
       },
       [cod](ParamsStructure& s) {
         // Entries of tile 1 that named this object have to fall back to another one, which the
         // read that follows checks.
         delete cod(s)->access_unique(1, -1, 0);
         ReadEveryEntry(s);
       }},
      {"main-header component object first",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerCOD, kCod, 1);
         s.Dispatch(kMarkerCOC, Coc(0));
       },
       [cod](ParamsStructure& s) {
         // Here the COC came after the tile COD, so the object removed is one that entries of
         // other tiles may share.
         delete cod(s)->access_unique(-1, 0, 0);
         ReadEveryEntry(s);
       }},
      {"tile-component object first",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerCOC, Coc(0));
         s.Dispatch(kMarkerCOD, kCod, 1);
       },
       [cod](ParamsStructure& s) {
         // Dispatching a tile COD after a main COC also makes an object for tile 1, component 0;
         // that one goes first here.
         delete cod(s)->access_unique(1, 0, 0);
         ReadEveryEntry(s);
       }},
      {"a whole cluster first",
       [](ParamsStructure& s) {
         s.Dispatch(kMarkerCOD, kCod);
         s.Dispatch(kMarkerCOC, Coc(2), 3);
       },
       [](ParamsStructure& s) {
         // Deleting the first object of a cluster takes the whole cluster out of the structure,
         // while the QCD cluster stays reachable.
         delete s.cluster(kCodCluster);
         EXPECT_EQ(s.cluster(kCodCluster), nullptr);
         EXPECT_NE(s.cluster(kQcdCluster), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::TestAllocator allocator;
    {
      kqtest::MemoryManagerGuard guard(allocator.table());
      {
        // The innermost scope ends first, so the objects are freed while the counting allocator is
        // still installed.
        ParamsStructure s(kqtest::SizBody({}));
        c.build(s);
        if (c.delete_first) c.delete_first(s);
      }
    }
    EXPECT_EQ(allocator.live_blocks, 0);
  }
}

TEST(J2kParamsDestruction, OneClusterHoldsABoundedNumberOfObjects) {
  // Main-header COCs for 300 components, then tile-header CODs: each tile
  // object makes one object per component, and the cluster fills up.
  kqtest::TestAllocator allocator;
  {
    kqtest::MemoryManagerGuard guard(allocator.table());
    kqtest::SizFields fields;
    // More than 256 components make the COC component index two bytes wide: component 299 is sent
    // as 1, 43.
    fields.ssiz.assign(300, 7);
    fields.tile_width = fields.tile_height = 5;  // 40 × 30 tiles
    ParamsStructure s(kqtest::SizBody(fields), -1);
    for (int c = 0; c < 300; ++c) {
      ASSERT_TRUE(s.Dispatch(kMarkerCOC, ByteString({c >> 8, c & 0xFF, 0, 3, 4, 4, 0, 0})));
    }
    // Declared outside the lambda so that it still holds the number of completed dispatches after
    // the throw.
    int tiles = 0;
    const std::string error = kqtest::CoreErrorOf([&] {
      for (; tiles < 1200; ++tiles) s.Dispatch(kMarkerCOD, kCod, tiles);
    });
    EXPECT_EQ(error, "Too many coding parameter objects for one code-stream.");
    // The main header holds 1 + 300 = 301 objects, and a tile COD adds one tile object and 300
    // component objects, another 301. The quotient is the number of whole tiles that still fit.
    EXPECT_EQ(tiles, (kMaxParamsObjectsPerCluster - 301) / 301);
    EXPECT_LT(allocator.peak_bytes, size_t(64) << 20) << "empty objects stay small";
  }
  EXPECT_EQ(allocator.live_blocks, 0);
}

}  // namespace
