/*
 * Feeds hand-made packet length segments to a plt_index and checks the precinct addresses it works
 * out. PltRun couples an index with coding parameters and a buffer server: Add passes in a
 * segment, Start announces a tile-part, and Addresses then draws addresses one by one. An address
 * of -1 marks the end of the known precincts, while 0 means that the index has given up and the
 * tile must be read in sequence from the resume address.
 */
#include "jpeg2000/codestream/plt_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/segment_holder.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace kqtest {
namespace {

constexpr int kLrcp = 0, kRpcl = 2;

// Main-header coding parameters with a progression order and layer count.
std::unique_ptr<ParamsStructure> Coding(int order, int layers) {
  // The COD body holds the style byte, the order, the layer count as two bytes with the high one
  // first, the colour transform, the levels, both block size exponents, the block style and the
  // wavelet kernel.
  auto params = std::make_unique<ParamsStructure>(SizBody({}), 1);
  EXPECT_TRUE(params->Dispatch(
      kMarkerCOD, ByteString({0, order, layers >> 8, layers & 0xFF, 0, 5, 4, 4, 0, 1})));
  return params;
}

class PltRun {
 public:
  PltRun(int order, int layers) : coding_(Coding(order, layers)), index_(&server_) {}

  // The first byte of a body is the segment's sequence number. The packet lengths follow in groups
  // of 7 bits, where a set top bit says that another group comes. A null `coding` stands for the
  // run's own parameters.
  void Add(const std::string& body, ParamsStructure* coding = nullptr) {
    SegmentHolder held(kMarkerPLT, body);
    ASSERT_TRUE(held.read());
    index_.add_segment(held.reader(), cod(coding),
                       (coding ? coding : coding_.get())->cluster(kPocCluster));
  }
  // `coding` replaces the COD cluster alone; the progression changes still come from the run's own
  // parameters.
  void Start(int address, int length, bool to_end = false, ParamsStructure* coding = nullptr) {
    index_.start_tpart(address, length, cod(coding), coding_->cluster(kPocCluster), false, to_end);
  }
  std::vector<int> Addresses(int count) {
    std::vector<int> got;
    for (int n = 0; n < count; ++n) got.push_back(index_.next_address());
    return got;
  }
  plt_index& index() { return index_; }

 private:
  j2k_params* cod(ParamsStructure* coding) {
    return (coding ? coding : coding_.get())->cluster(kCodCluster);
  }

  // Outlives the index, and sees every buffer back once the index is gone.
  struct CheckedServer : buffer_server {
    ~CheckedServer() { EXPECT_EQ(buffers_in_use(), 0); }
  };

  // The order of these members matters: they are destroyed from the last to the first, so the
  // index returns its buffers before the server counts them.
  std::unique_ptr<ParamsStructure> coding_;
  CheckedServer server_;
  plt_index index_;
};

TEST(J2kPlt, HandsOutPrecinctAddresses) {
  {
    SCOPED_TRACE("one layer, a two-byte length");
    PltRun run(kLrcp, 1);
    // 0x81 0x00 is 1 × 128 + 0 = 128, so the packets take 128 + 5 = 133 bytes and the second
    // starts at 1000 + 128.
    run.Add(ByteString({0, 0x81, 0x00, 5}));
    run.Start(1000, 133);
    EXPECT_EQ(run.Addresses(3), (std::vector<int>{1000, 1128, -1}));
  }
  {
    SCOPED_TRACE("three layers summed per precinct, over many buffers");
    PltRun run(kRpcl, 3);
    std::string body(1, '\0');
    // Each precinct takes 10 + 20 + 128 = 158 bytes in its three layers.
    for (int precinct = 0; precinct < 40; ++precinct) body += ByteString({10, 20, 0x81, 0x00});
    run.Add(body);
    run.Start(50, 40 * 158);
    std::vector<int> expected;
    for (int precinct = 0; precinct < 40; ++precinct) expected.push_back(50 + 158 * precinct);
    expected.push_back(-1);
    EXPECT_EQ(run.Addresses(41), expected);
  }
  {
    SCOPED_TRACE("a tile-part running to the end");
    PltRun run(kRpcl, 3);
    run.Add(ByteString({0, 10, 20, 30}));
    run.Start(7, 0, true);
    EXPECT_EQ(run.Addresses(2), (std::vector<int>{7, -1}));
  }
  {
    SCOPED_TRACE("LRCP with two layers");
    PltRun run(kLrcp, 2);
    // In LRCP a precinct's two packets lie in different layers, apart from each other, so one
    // address cannot lead to both.
    run.Add(ByteString({0, 10, 20}));
    run.Start(7, 30);
    EXPECT_EQ(run.Addresses(1), (std::vector<int>{0}));
    EXPECT_FALSE(run.index().in_use());
  }
}

TEST(J2kPlt, GivesUpWhereLengthsCannotBeTrusted) {
  struct Case {
    const char* name;
    std::function<void(PltRun&, ParamsStructure& changed)> steps;
    // Zero also leaves the resume address unchecked.
    int64_t resume;  // where the tile reads on in sequence
  };
  const std::vector<Case> cases = {
      {"segments out of order",
       [](PltRun& r, ParamsStructure&) {
         r.Add(ByteString({1, 10}));
       },
       0},
      {"too few lengths for a tile-part",
       [](PltRun& r, ParamsStructure&) {
         r.Add(ByteString({0, 10, 10, 10}));
         r.Start(100, 50);
         r.Addresses(1);
         r.Add(ByteString({0, 5, 5, 5}));
       },
       100},
      {"lengths past the tile-part",
       [](PltRun& r, ParamsStructure&) {
         // The precincts end after 30 and 45 bytes, the tile-part after 40.
         r.Add(ByteString({0, 10, 10, 10, 5, 5, 5}));
         r.Start(100, 40);
       },
       100},
      {"a later tile-part without lengths",
       [](PltRun& r, ParamsStructure&) {
         r.Add(ByteString({0, 10, 10, 10}));
         r.Start(100, 30);
         r.Addresses(1);
         r.Start(300, 30);
       },
       300},
      {"layers change in a segment",
       [](PltRun& r, ParamsStructure& changed) {
         // The first precinct takes 10 + 20 + 30 = 60 bytes, so reading resumes at 100 + 60, not
         // at the empty tile-part at 200.
         r.Add(ByteString({0, 10, 20, 30}));
         r.Start(100, 60);
         r.Addresses(1);
         r.Start(200, 0);
         r.Add(ByteString({0, 10}), &changed);
       },
       160},
      {"layers change at a tile-part",
       [](PltRun& r, ParamsStructure& changed) {
         r.Add(ByteString({0, 10, 20, 30, 1, 1, 1}));
         r.Start(100, 63);
         r.Addresses(1);
         r.Start(300, 3, false, &changed);
       },
       300},
      {"tile-part ends inside a precinct",
       [](PltRun& r, ParamsStructure&) {
         r.Add(ByteString({0, 10, 20, 30}));
         r.Start(100, 50);
       },
       100},
      {"length of six groups",
       [](PltRun& r, ParamsStructure&) {
         // The value is only 1; it is the sixth group that is refused.
         r.Add(ByteString({0, 0x80, 0x80, 0x80, 0x80, 0x80, 1}));
       },
       0},
      {"length of 2^31",
       [](PltRun& r, ParamsStructure&) {
         // 8 × 2^28 is 2^31, one more than a signed 32-bit integer holds.
         r.Add(ByteString({0, 0x88, 0x80, 0x80, 0x80, 0}));
       },
       0},
      {"precinct sum past 2^31 - 1",
       [](PltRun& r, ParamsStructure&) {
         // Both long lengths are 2^31 - 1 and pass alone; with the 1 they add up to 2^32 - 1,
         // which would wrap to -1 in 32 bits.
         r.Add(ByteString({0, 0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x87, 0xFF, 0xFF, 0xFF, 0x7F, 1}));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PltRun run(kRpcl, 3);
    auto changed = Coding(kRpcl, 2);
    c.steps(run, *changed);
    // Two calls show that the index stays given up.
    EXPECT_EQ(run.Addresses(2), (std::vector<int>{0, 0}));
    EXPECT_FALSE(run.index().in_use());
    if (c.resume) {
      EXPECT_EQ(run.index().resume_address(), c.resume);
    }
  }
}

TEST(J2kPlt, ReportsViolations) {
  PltRun cut(kRpcl, 1);
  EXPECT_EQ(CoreErrorOf([&] {
              cut.Add(ByteString({0, 10, 0x81}));
            }),
            "Malformed PLT marker segment encountered in tile-part header.  Segment terminates "
            "part of the way through a multi-byte packet length!");
}

}  // namespace
}  // namespace kqtest
