/*
 * Feeds byte strings held in memory to source_input, and to marker_reader on top of it, and
 * compares what comes out with what was put in. The first test shifts a marker by filler so that
 * its bytes fall on either side of position 512; the marker reader test does the same with a
 * filler segment. Most of the work runs over both a seekable and a sequential source, since both
 * must give the same bytes. Seeking, confining the input to a span and reading cached data bins
 * have tests of their own, and the last test checks how marker codes are written as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "jpeg2000/codestream/marker_reader.h"
#include "jpeg2000/codestream/source_input.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {
namespace {

// Marker codes are met at the start and around the end of the first load.
const std::vector<size_t> kMarkerOffsets = {0, 508, 509, 510, 511, 512, 513};

struct InputRun {
  std::string taken;    // bytes taken before the input stopped
  uint16_t thrown = 0;  // the marker code thrown, or 0
  std::string after;    // what a plain read finds next
};

// Takes every byte of `bytes` with exclusion set as given.
InputRun TakeAll(const std::string& bytes, bool seekable, bool exclusion, bool reject_all) {
  // The source is declared before the input that holds a pointer to it, so it outlives the input.
  j2k_memory_source source(bytes, seekable);
  source_input input(&source);
  if (exclusion) input.enable_exclusion(reject_all);
  InputRun run;
  uint8_t byte = 0;
  // A marker leaves get() as a thrown uint16_t, while a plain end of data makes it return false.
  // The two endings are told apart by `thrown`, which stays 0 in the second.
  try {
    while (input.get(byte)) run.taken.push_back(char(byte));
  } catch (uint16_t code) {
    run.thrown = code;
    // The input must stay usable after the throw. Four bytes are asked for because an SOP or SOT
    // code and its length field take four; fewer come back when the data ends sooner.
    uint8_t rest[8];
    run.after.assign(reinterpret_cast<char*>(rest), size_t(input.read(rest, 4)));
  }
  return run;
}

TEST(J2kInput, ExcludesMarkersFromPacketData) {
  struct Case {
    const char* name;
    std::string data;
    bool exclusion, reject_all;
    uint16_t thrown;
    // It is 1 where a lone 0xFF comes first: in 0xFF 0xFF 0x91 the first 0xFF is data and the
    // second starts the SOP.
    size_t marker_at = 0;  // where the thrown code starts in `data`
  };
  // With exclusion on, SOP and SOT count as markers only when the length field after them is
  // right, 4 and 10. With 5 instead, or with the length field cut off, the same code is handed out
  // as data. 0xFFA0 is thrown only when reject_all is set.
  const std::vector<Case> cases = {
      {"SOP of length 4", ByteString({0xFF, 0x91, 0x00, 0x04, 1}), true, false, 0xFF91},
      {"SOP of length 5 is data", ByteString({0xFF, 0x91, 0x00, 0x05, 1}), true, false, 0},
      {"SOT of length 10", ByteString({0xFF, 0x90, 0x00, 0x0A, 1}), true, false, 0xFF90},
      {"0xFFA0 is data", ByteString({0xFF, 0xA0, 1, 2}), true, false, 0},
      {"0xFFA0 rejected", ByteString({0xFF, 0xA0, 1, 2}), true, true, 0xFFA0},
      {"exclusion off", ByteString({0xFF, 0x91, 0x00, 0x04, 1}), false, false, 0},
      {"SOP cut after its code", ByteString({0xFF, 0x91, 0x00}), true, false, 0},
      {"0xFF 0xFF then SOP", ByteString({0xFF, 0xFF, 0x91, 0x00, 0x04}), true, false, 0xFF91, 1},
  };
  for (const Case& c : cases) {
    // At offset 508 a four-byte marker ends with byte 511. At 511 its 0xFF is byte 511 and the
    // second half of the code is byte 512.
    for (size_t offset : kMarkerOffsets) {
      for (bool seekable : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(offset) +
                     (seekable ? " seekable" : " sequential"));
        // The filler holds no 0xFF, so it can't form a marker code with the byte that follows it.
        const std::string filler(offset, '\x01');
        const InputRun run = TakeAll(filler + c.data, seekable, c.exclusion, c.reject_all);
        EXPECT_EQ(run.thrown, c.thrown);
        if (c.thrown) {
          // For the case with two 0xFF bytes at offset 511 this is 512, so 513 bytes have been
          // taken when the code is thrown, and the next read starts again at byte 512.
          const size_t marker_at = filler.size() + c.marker_at;
          // The 0xFF was taken before the next byte showed the code; the
          // whole marker is still to be read.
          EXPECT_EQ(run.taken.size(), marker_at + 1);
          EXPECT_EQ(run.after, (filler + c.data).substr(marker_at, 4));
        } else {
          EXPECT_EQ(run.taken, filler + c.data);
        }
      }
    }
  }
}

TEST(J2kInput, LimitSeekAndSkip) {
  std::string bytes;
  // The pattern repeats after 251 bytes, which doesn't divide 256 or 512, so a byte taken from the
  // wrong block shows up: byte 0 is 0, but byte 512 is 10.
  for (int n = 0; n < 2000; ++n) bytes.push_back(char(n % 251));
  for (bool seekable : {false, true}) {
    SCOPED_TRACE(seekable ? "seekable" : "sequential");
    {
      j2k_memory_source source(bytes, seekable);
      source_input input(&source);
      // The limit is the first position out of reach, so 700 allows bytes 0 to 699. A read asking
      // for more returns the shorter count and leaves the input exhausted.
      input.set_limit(700);
      std::vector<uint8_t> out(2000);
      EXPECT_EQ(input.read(out.data(), 2000), 700);  // never byte 700
      EXPECT_TRUE(input.exhausted());
      EXPECT_EQ(input.get_bytes_read(), 700);
    }
    {
      j2k_memory_source source(bytes, seekable);
      source_input input(&source);
      // The skip crosses position 512, and the byte read next must be number 600, with the value
      // 600 - 2 * 251 = 98.
      EXPECT_EQ(input.skip(600), 600);
      uint8_t byte = 0;
      ASSERT_TRUE(input.get(byte));
      EXPECT_EQ(byte, uint8_t(600 % 251));
    }
  }
  j2k_memory_source source(bytes, true);
  source_input input(&source);
  uint8_t byte = 0;
  input.seek(100);  // inside the first load
  ASSERT_TRUE(input.get(byte));
  EXPECT_EQ(byte, 100);
  input.seek(1500);  // past the load
  ASSERT_TRUE(input.get(byte));
  EXPECT_EQ(byte, uint8_t(1500 % 251));
  input.seek(3);  // backwards
  ASSERT_TRUE(input.get(byte));
  EXPECT_EQ(byte, 3);
  // The count follows the furthest position reached, which was one past byte 1500. Going back to 3
  // and reading there doesn't lower it.
  EXPECT_EQ(input.get_bytes_read(), 1501);
  input.set_limit(1000);
  input.seek(1000);  // at the limit
  EXPECT_TRUE(input.exhausted());
  EXPECT_FALSE(input.get(byte));
  // Exhaustion at the limit isn't final: a seek to a position below it makes the input readable
  // again.
  input.seek(10);
  ASSERT_TRUE(input.get(byte));
  EXPECT_EQ(byte, 10);

  // Without seeking support even a forward seek, which reading on could have reached, has to fail
  // with an error.
  j2k_memory_source sequential(bytes, false);
  source_input cannot_seek(&sequential);
  EXPECT_EQ(CoreErrorOf([&] { cannot_seek.seek(1500); }),
            "Attempting to seek inside a compressed data source which does not appear to support "
            "seeking.  The source may have been implemented incorrectly.");
}

TEST(J2kInput, ReadsASpanElsewhereAndReturns) {
  // A precinct's packets read at their address in the middle of a
  // tile-part: the span alone is in reach, and afterwards the tile-part
  // reads on as if nothing happened, up to its bound and past it once the
  // bound moves on.
  std::string bytes;
  for (int n = 0; n < 2000; ++n) bytes.push_back(char(n % 251));
  auto read_all = [](source_input& input) {
    std::string got;
    uint8_t byte = 0;
    while (input.get(byte)) got.push_back(char(byte));
    return got;
  };
  struct Place {
    const char* name;
    int taken;  // bytes read, under a bound of 300 after the first 10
  };
  // 300 and 301 both end at the bound but differ in state: 300 asks for just what is left, while
  // 301 asks for one byte more and gets a short read, which exhausts the input. Returning must
  // restore either.
  const Place places[] = {{"inside the load", 100}, {"at the bound", 300}, {"exhausted", 301}};
  // In turn: a span below the bound, one far past it, one that crosses it (290 to 420, bound 300),
  // and an empty one that must give no bytes and still report the limit.
  const std::pair<int, int> spans[] = {{50, 80}, {1200, 1300}, {290, 420}, {700, 700}};
  for (const Place& place : places) {
    for (const auto& [begin, end] : spans) {
      SCOPED_TRACE(std::string(place.name) + ", span at " + std::to_string(begin));
      j2k_memory_source source(bytes, true);
      source_input input(&source);
      // The first load goes past the bound, as a tile-part header's does.
      std::vector<uint8_t> out(400);
      EXPECT_EQ(input.read(out.data(), 10), 10);
      input.bound(300);
      // The counts are 90, 290 and 290. In the last case 291 bytes were asked for and the bound
      // held one back.
      EXPECT_EQ(input.read(out.data(), place.taken - 10), std::min(place.taken, 300) - 10);
      // The place has to be taken before confine() changes position and bound. Its address is at
      // most 300 here, so the subtraction used for the expected length below can't go negative.
      const input_place back = input.place();
      input.confine(begin, end);
      EXPECT_EQ(read_all(input), bytes.substr(size_t(begin), size_t(end - begin)));
      EXPECT_TRUE(input.at_limit());
      input.return_to(back);
      // From place 100 this gives the 200 bytes up to 300; from the other two places nothing is
      // left.
      EXPECT_EQ(read_all(input), bytes.substr(size_t(back.address), size_t(300 - back.address)));
      EXPECT_TRUE(input.at_limit()) << "the tile-part's end, not the data's";
      // Moving the bound must also revive an input that had run out at the old one: bytes 300 to
      // 999 follow with no seek in between.
      input.bound(1000);
      EXPECT_EQ(read_all(input), bytes.substr(300, 700));
    }
  }
}

TEST(J2kInput, ReadsDataBinsOfACachingSource) {
  j2k_caching_memory_source cache("stream", {"tile0", "tile1"}, {"precinct0"});
  source_input input(&cache);
  uint8_t out[16];
  ASSERT_TRUE(input.select_tile_header(1, 2));
  // The read has filled `out` by the time the string is built from it, as arguments are evaluated
  // before the constructor runs. Up to 16 bytes are asked for, so the bin's end stops the read.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(input.read(out, 16))), "tile1");
  // Bytes that come from a tile header bin don't add to the count of bytes read.
  EXPECT_EQ(input.get_bytes_read(), 0);
  // A missing tile header is reported by the return value and an exhausted input, not by an error.
  EXPECT_FALSE(input.select_tile_header(5, 6));
  EXPECT_TRUE(input.exhausted());
  // Negative addresses stand for precinct bins: -1 finds the one bin given to this source, and -2,
  // for which it has none, raises an error. The seek also ends the exhaustion left by the failed
  // selection.
  input.seek(-1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(input.read(out, 16))), "precinct0");
  EXPECT_EQ(CoreErrorOf([&] { input.seek(-2); }),
            "Attempting to load cached precinct packets from a compressed data source which does "
            "not appear to support caching.  It is possible that the source has been incorrectly "
            "implemented.");

  j2k_memory_source plain("stream", true);
  source_input plain_input(&plain);
  EXPECT_EQ(CoreErrorOf([&] { plain_input.select_tile_header(0, 1); }),
            "Attempting to load cached tile header data from a compressed data source which does "
            "not appear to support caching.  It is possible that the source has been incorrectly "
            "implemented.");
}

struct ReadResult {
  uint16_t code;
  int length;
};

TEST(J2kMarkerReader, ReadsSegmentsAndSkipsWhatIsNotOne) {
  struct Case {
    const char* name;
    std::string bytes;
    bool skip;
    std::vector<ReadResult> reads;  // code 0: the read fails
    std::vector<std::string> warnings;
    bool exhausted_after = false;
  };
  // The length field counts its own two bytes, so a field of 4 means a body of 2, and that is what
  // length() gives.
  const std::string cod = ByteString({0xFF, 0x52, 0x00, 0x04, 7, 8});
  // A corrupt SOP or SOT gives its warning whether or not skipping is on, but only with skipping
  // does the same read go on to the next good segment. The warning on reserved codes comes once
  // per reader, though three such codes are spread over two reads. A length field of 1 can't even
  // cover itself and fails silently. After an EOC reads keep failing, even with a whole segment
  // behind it.
  const std::vector<Case> cases = {
      {"corrupt SOP skipped",
       ByteString({0xFF, 0x91, 0x00, 0x07, 9}) + cod,
       true,
       {{0xFF52, 2}},
       {"Skipping over corrupt SOP marker code!"}},
      {"corrupt SOT without skipping",
       ByteString({0xFF, 0x90, 0x00, 0x07}) + cod,
       false,
       {{0, 0}},
       {"Skipping over corrupt SOT marker code!"}},
      {"reserved codes warned once",
       ByteString({0xFF, 0x30, 0xFF, 0x3F}) + cod + ByteString({0xFF, 0x31}) + cod,
       false,
       {{0xFF52, 2}, {0xFF52, 2}},
       {"Encountered one or more marker codes in the range 0xFF30 to 0xFF3F.  These are to be "
        "ignored."}},
      {"length field 1", ByteString({0xFF, 0x52, 0x00, 0x01}), false, {{0, 0}}, {}},
      {"EOC then bytes", ByteString({0xFF, 0xD9, 1, 2}) + cod, false, {{0, 0}, {0, 0}}, {}, true},
      {"SOT and SOD",
       ByteString({0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 20, 0, 1, 0xFF, 0x93}),
       false,
       {{0xFF90, 8}, {0xFF93, 0}},
       {}},
      {"unknown code",
       ByteString({0xFF, 0x70, 0x00, 0x03, 5}),
       false,
       {{0xFF70, 1}},
       {"Unrecognized/unimplemented marker code, 0xff70, found in code-stream."}},
      {"body cut short", ByteString({0xFF, 0x52, 0x00, 0x09, 1}), false, {{0, 0}}, {}, true},
  };
  for (const Case& c : cases) {
    for (size_t offset : kMarkerOffsets) {
      for (bool seekable : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(offset));
        // Filler the reader skips as one SOT-free segment of the right size.
        std::string filler;
        // A segment needs four bytes for code and length, so offset 0 goes without filler. For
        // offset 512 the length field is 510, written 0x01 0xFE, and 508 body bytes complete the
        // 512.
        if (offset >= 4) {
          filler = ByteString({0xFF, 0x64}) + char((offset - 2) >> 8) + char((offset - 2) & 0xFF) +
                   std::string(offset - 4, '\x01');
        }
        j2k_memory_source source(filler + c.bytes, seekable);
        source_input input(&source);
        marker_reader reader(&input);
        std::vector<std::string> warnings;
        std::vector<ReadResult> got;
        warnings = WarningsOf([&] {
          if (!filler.empty()) {
            ASSERT_TRUE(reader.read(false, false));
          }
          for (size_t n = 0; n < c.reads.size(); ++n) {
            bool ok = reader.read(false, c.skip);
            // After a failed read the length isn't looked at; zeros are stored to match the
            // table's {0, 0}.
            got.push_back({ok ? reader.code() : uint16_t(0), ok ? reader.length() : 0});
            EXPECT_EQ(ok, reader.code() != 0);
          }
        });
        // A failed ASSERT_TRUE above leaves only the lambda, so the sizes are compared before
        // `got` is indexed.
        ASSERT_EQ(got.size(), c.reads.size());
        for (size_t n = 0; n < got.size(); ++n) {
          EXPECT_EQ(got[n].code, c.reads[n].code) << n;
          EXPECT_EQ(got[n].length, c.reads[n].length) << n;
        }
        // The filler is a COM, which the reader knows.
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(input.exhausted(), c.exhausted_after);
      }
    }
  }
}

TEST(J2kMarkerReader, WritesMarkerNames) {
  struct Case {
    uint16_t code;
    const char* text;
  };
  // Codes with a name are written in angle brackets and others as lower-case hex. The sink must be
  // out of hex mode afterwards, or later numbers would be written in hex too.
  for (const Case& c : {Case{0xFF30, "0xff30"}, Case{0xFF64, "<COM>"}, Case{0xFF4F, "<SOC>"}}) {
    CapturingSink sink;
    write_marker_name(c.code, sink);
    EXPECT_EQ(sink.text, c.text);
    EXPECT_FALSE(sink.hex_mode());
  }
}

}  // namespace
}  // namespace kqtest
