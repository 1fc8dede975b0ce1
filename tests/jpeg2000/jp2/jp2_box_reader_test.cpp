// Box reading: every box form, sub-boxes within their parents, word reads,
// seeking and closing, on a seekable and on a sequential source.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "jpeg2000/jp2/jp2_box_codes.h"
#include "jpeg2000/jp2/jp2_input_box.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"

namespace {

using namespace kqtest;

// What a check works with: the source and the family opened on it belong to a single run, so a
// check may reveal bytes or move the source without touching other cases.
struct BoxFixture {
  ArrivingSource& source;
  jp2_family_src& family;
  bool seekable;

  // Opens the box whose header starts at the byte `offset` of the file.
  bool Open(jp2_input_box& box, int offset = 0) {
    return box.open(&family, jp2_locator(offset, -1, 0));
  }
};

// One file and the steps to take on it. A case without an error must run through without one, on
// both kinds of source.
struct BoxCase {
  const char* name;
  std::string file;
  std::function<void(BoxFixture&)> check;
  const char* error = nullptr;             // the JP2 error the check ends in
  size_t visible = SIZE_MAX;               // bytes that have arrived at the start
  const char* sequential_error = nullptr;  // the error on the sequential source, if another
};

// Reads in pieces until read() gives no more bytes, so it also serves boxes of unknown length. The
// box stays open, which lets the caller see what close() answers at the end.
std::string ReadAll(jp2_input_box& box) {
  std::string out;
  uint8_t buffer[64];
  for (int n; (n = box.read(buffer, sizeof buffer)) > 0;) out.append(buffer, buffer + n);
  return out;
}

// The array of 5 admits only literals of four characters and their terminator.
uint32_t Type(const char (&text)[5]) { return jp2_code(text); }

// Built from a count, since a literal of zero bytes would end at its first one and give an empty
// string.
const std::string kZeroType(4, '\0');

// Runs each case on a fresh source and family, once seekable and once sequential. Jp2ErrorOf
// catches what the check throws, so a failing case does not keep the later ones from running.
void RunBoxCases(const std::vector<BoxCase>& cases) {
  for (const BoxCase& c : cases) {
    for (bool seekable : kSourceKinds) {
      SCOPED_TRACE(std::string(c.name) + " on the " + SourceKindName(seekable) + " source");
      ArrivingSource source(c.file, seekable, c.visible);
      jp2_family_src family;
      family.open(&source);
      BoxFixture fixture{source, family, seekable};
      const std::optional<std::string> error = Jp2ErrorOf([&] { c.check(fixture); });
      // The sequential source expects the common error unless the case names one of its own.
      const char* expected = !seekable && c.sequential_error ? c.sequential_error : c.error;
      if (expected) {
        EXPECT_EQ(error, std::optional<std::string>(expected));
      } else {
        EXPECT_EQ(error, std::nullopt);
      }
    }
  }
}

TEST(Jp2BoxReader, BoxFormsAndTheirLimits) {
  const std::vector<BoxCase> cases = {
      {"a rubber top-level box runs to the end, then nothing follows",
       Jp2Box("abcd", "12") + Jp2RubberBox("free", "rest of the file"),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         // Unread body bytes make close() answer false, yet the box is closed and open_next goes
         // on to the following one.
         EXPECT_FALSE(box.close());  // not read to its end
         ASSERT_TRUE(box.open_next());
         EXPECT_EQ(box.get_box_type(), Type("free"));
         // A rubber length has no known end, which is reported as -1.
         EXPECT_EQ(box.remaining_bytes(), -1);
         EXPECT_EQ(ReadAll(box), "rest of the file");
         // The size is known once the end has been met: 8 header bytes and 16 of text.
         EXPECT_EQ(box.box_byte_count(), 24);
         EXPECT_TRUE(box.close());
         EXPECT_FALSE(box.open_next());
       }},
      {"an extended length has a 16-byte header",
       Jp2ExtendedBox("xtnd", "body") + Jp2Box("next", "n"),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         // Four bytes of length, four of type and eight of extended length.
         EXPECT_EQ(box.get_box_header_length(), 16);
         EXPECT_EQ(ReadAll(box), "body");
         EXPECT_TRUE(box.close());
         ASSERT_TRUE(box.open_next());
         // Reaching this body shows that the step used the extended length of 16 + 4 = 20 bytes.
         EXPECT_EQ(ReadAll(box), "n");
       }},
      {"a length of 4 is shorter than the header", Jp2BoxWithLength(4, "shrt", "abcd"),
       [](BoxFixture& f) {
         jp2_input_box box;
         // The header is judged on opening, so the error comes before anything is read.
         f.Open(box);
       },
       "Illegal box length field encountered in JP2 file."},
      {"a length of 8 is an empty box", Jp2Box("empt", "") + Jp2Box("next", "x"),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         EXPECT_EQ(ReadAll(box), "");
         // With no body there is nothing left unread, so close() answers true even without a read.
         EXPECT_TRUE(box.close());
         ASSERT_TRUE(box.open_next());
         EXPECT_EQ(ReadAll(box), "x");
       }},
      {"an incomplete header opens nothing", Jp2Box("full", "") + std::string("\0\0\0", 3),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         box.close();
         // Three bytes are too few for a header of 8; this counts as the end of the walk and not
         // as an error.
         EXPECT_FALSE(box.open_next());
         EXPECT_FALSE(box.is_open());
       }},
      {"a box past the end of the source reads nothing from elsewhere",
       Jp2Box("only", "x"),
       [](BoxFixture& f) {
         jp2_input_box box;
         // The file has 9 bytes, so offset 1000 lies far behind its end; the open answers false
         // without an error.
         EXPECT_FALSE(f.Open(box, 1000));
         EXPECT_FALSE(box.is_open());
       }},
      {"a box claiming 2 GB is stepped over without reading up to its claimed end",
       Jp2BoxWithLength(0x7FFFFF00u, "huge", "abcd"),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         EXPECT_FALSE(box.close());
         EXPECT_FALSE(box.open_next());
         // Reading through the claimed length in pieces would take far more calls; both kinds of
         // source must stay under this bound.
         EXPECT_LT(f.source.reads, 10);
       }},
      {"extended length of 2^31", Jp2BoxWithExtendedLength(uint64_t(1) << 31, "huge", "abcd"),
       [](BoxFixture& f) {
         jp2_input_box box;
         // 2^31 is one more than a signed 32-bit integer can hold.
         f.Open(box);
       },
       "Illegal box length field encountered in JP2 file."},
      {"extended length of 2^32 + 16 does not wrap to 16",
       Jp2BoxWithExtendedLength((uint64_t(1) << 32) + 16, "wrap", "") + Jp2Box("next", ""),
       [](BoxFixture& f) {
         jp2_input_box box;
         // The low 32 bits alone are 16, the size of the extended header, and would pass for an
         // empty box with "next" behind it.
         f.Open(box);
       },
       "Illegal box length field encountered in JP2 file."},
      {"boxes of type 0 are stepped over, and one of rubber length ends the walk",
       Jp2Box("frst", "") + Jp2Box(kZeroType, "xx") + Jp2Box("scnd", "") +
           Jp2RubberBox(kZeroType, "yyyy") + Jp2Box("late", ""),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         box.close();
         // Passes over the closed box's neighbour of type 0 and stops at the one after it.
         ASSERT_TRUE(box.open_next());
         EXPECT_EQ(box.get_box_type(), Type("scnd"));
         box.close();
         // The last box of type 0 runs to the end of the file, so "late" is part of its body and
         // not a box to be found.
         EXPECT_FALSE(box.open_next());
       }},
      {"a box of type 0 cannot be opened directly", Jp2Box(kZeroType, "xx"),
       [](BoxFixture& f) {
         jp2_input_box box;
         // The walk skips such a box, but asking for it by its position is an error.
         f.Open(box);
       },
       "Unable to open the box identified by the `jp2_locator' object supplied to "
       "`jp2_input_box::open'.  The server is deliberately preventing access to the the box or "
       "any stream equivalent."},
  };
  RunBoxCases(cases);
}

TEST(Jp2BoxReader, SubBoxesStayWithinTheirParents) {
  const std::vector<BoxCase> cases = {
      {"closing early returns false and places the parent after the box",
       Jp2Box("pare", Jp2Box("sub1", "abcdef") + Jp2Box("sub2", "gh")),
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         ASSERT_TRUE(f.Open(parent));
         ASSERT_TRUE(sub.open_sub_box(parent));
         uint8_t two[2];
         EXPECT_EQ(sub.read(two, 2), 2);
         // Two of six bytes were read, hence false. The parent still moves past all of "sub1", and
         // so open_next finds "sub2".
         EXPECT_FALSE(sub.close());
         ASSERT_TRUE(sub.open_next());
         EXPECT_EQ(sub.get_box_type(), Type("sub2"));
         EXPECT_EQ(ReadAll(sub), "gh");
         EXPECT_TRUE(sub.close());
         EXPECT_FALSE(sub.open_next());
         // Everything in the parent was used up through its sub-boxes, so it counts as read to its
         // end.
         EXPECT_TRUE(parent.close());
       }},
      {"a parent cannot be read while a sub-box is open", Jp2Box("pare", Jp2Box("sub1", "abcdef")),
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         f.Open(parent);
         sub.open_sub_box(parent);
         // The sub-box is still open here and holds the parent's place.
         ReadAll(parent);
       },
       "Illegal attempt to read from a JP2 box which is either not open or else has an open "
       "sub-box."},
      {"a sub-box claiming more than its parent ends with the parent",
       Jp2Box("pare", Jp2BoxWithLength(100, "subx", "abcd")) + Jp2Box("next", "zz"),
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         ASSERT_TRUE(f.Open(parent));
         ASSERT_TRUE(sub.open_sub_box(parent));
         // The length of 100 promises 92 body bytes, but the parent has only 4 left after the
         // sub-box's header, and the reading ends with those.
         EXPECT_EQ(ReadAll(sub), "abcd");
         sub.close();
         EXPECT_EQ(parent.remaining_bytes(), 0);
         EXPECT_TRUE(parent.close());
         ASSERT_TRUE(parent.open_next());
         // The parent's own length decides where the next box starts, not the sub-box's claim.
         EXPECT_EQ(ReadAll(parent), "zz");
       }},
      {"a rubber-length sub-box ends with its parent and closes it",
       Jp2Box("pare", Jp2RubberBox("subr", "abcd")) + Jp2Box("next", "zz"),
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         ASSERT_TRUE(f.Open(parent));
         ASSERT_TRUE(sub.open_sub_box(parent));
         EXPECT_EQ(ReadAll(sub), "abcd");
         EXPECT_TRUE(sub.close());
         // Closing the sub-box closed the parent too, so the parent's open_next needs no close()
         // before it.
         EXPECT_FALSE(parent.is_open());
         ASSERT_TRUE(parent.open_next());
         EXPECT_EQ(ReadAll(parent), "zz");
       }},
      {"sub-boxes of type 0 are stepped over, one of rubber length ends them",
       Jp2Box("pare", Jp2Box(kZeroType, "x") + Jp2Box("subn", "")) +
           Jp2Box("pre2", Jp2RubberBox(kZeroType, "x")),
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         ASSERT_TRUE(f.Open(parent));
         ASSERT_TRUE(sub.open_sub_box(parent));
         // The box of type 0 ahead of this one was passed over on opening.
         EXPECT_EQ(sub.get_box_type(), Type("subn"));
         sub.close();
         parent.close();
         ASSERT_TRUE(parent.open_next());
         // The second parent holds just a type 0 box that fills it, so there is no sub-box to open
         // and the answer is false.
         EXPECT_FALSE(sub.open_sub_box(parent));
       }},
      {"a transplanted sub-box keeps its place and advances the donor's parent",
       Jp2Box("pare", Jp2Box("sub1", "abcd") + Jp2Box("sub2", "ef")),
       [](BoxFixture& f) {
         jp2_input_box parent, sub, taker;
         ASSERT_TRUE(f.Open(parent));
         ASSERT_TRUE(sub.open_sub_box(parent));
         uint8_t one[1];
         // Moves the place off the start, to show that the taker goes on from there and does not
         // begin again.
         sub.read(one, 1);
         taker.transplant(sub);
         EXPECT_FALSE(sub.is_open());
         EXPECT_EQ(ReadAll(taker), "bcd");
         // The parent is free again and stands after "sub1", although the taker was not closed.
         ASSERT_TRUE(sub.open_sub_box(parent));
         EXPECT_EQ(ReadAll(sub), "ef");
       }},
  };
  RunBoxCases(cases);
}

TEST(Jp2BoxReader, WordsSeeksAndOrder) {
  const std::string word_box = Jp2Box("word", "\x01\x02\x03\x04\x05\x06");
  const std::vector<BoxCase> cases = {
      {"a 4-byte word found in part is completed by the next call", word_box,
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         uint32_t word = 0;
         // Ten bytes have arrived: the header's 8 and two of the word. The call keeps those two
         // and answers false, while tell() still counts from before the word.
         EXPECT_FALSE(box.read_big_endian_u32(word));
         EXPECT_EQ(box.tell(), 0);
         f.source.Reveal();
         // Only 03 and 04 are fetched now and joined to the two bytes kept from the first call.
         ASSERT_TRUE(box.read_big_endian_u32(word));
         EXPECT_EQ(word, 0x01020304u);
         uint16_t half = 0;
         ASSERT_TRUE(box.read_big_endian_u16(half));
         // The next read starts right behind the completed word, with no byte lost or read twice.
         EXPECT_EQ(half, 0x0506);
       },
       nullptr, 10},
      {"a 2-byte read after a partial 4-byte word", word_box,
       [](BoxFixture& f) {
         jp2_input_box box;
         f.Open(box);
         uint32_t word = 0;
         box.read_big_endian_u32(word);
         uint16_t half = 0;
         // Two bytes of the longer word are being held, so a shorter read cannot tell where it
         // should start and is refused.
         box.read_big_endian_u16(half);
       },
       "Attempting to read a 2-byte word from a JP2 box, after first reading a partial 4-byte "
       "word!",
       10},
      {"a partial word survives skipping over an unread sub-box",
       Jp2Box("pare", "\x01\x02" + Jp2Box("subx", "abcdefgh") + "\x03\x04"),
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         ASSERT_TRUE(f.Open(parent));
         uint32_t word = 0;
         // The parent's body starts with 01 02, which is all that has arrived of it; the other
         // half of the word lies behind the sub-box.
         EXPECT_FALSE(parent.read_big_endian_u32(word));
         f.source.Reveal();
         ASSERT_TRUE(sub.open_sub_box(parent));
         EXPECT_FALSE(sub.close());
         // Takes up the word again after the sub-box: 01 02 from before it and 03 04 from after
         // it.
         ASSERT_TRUE(parent.read_big_endian_u32(word));
         EXPECT_EQ(word, 0x01020304u);
       },
       nullptr, 10},
      {"seeks clamp to the body, and a sequential source refuses them", Jp2Box("seek", "abcdef"),
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         uint8_t one[1];
         // Moves to position 1, so that a refused seek can be told from one that went back to the
         // start.
         box.read(one, 1);
         if (!f.seekable) {
           EXPECT_FALSE(box.seek(3));
           // The refused seek left the place alone, so reading goes on from the second byte.
           EXPECT_EQ(ReadAll(box), "bcdef");
           return;
         }
         // A place before the body becomes 0, and below one past its 6 bytes becomes 6.
         ASSERT_TRUE(box.seek(-5));
         EXPECT_EQ(box.tell(), 0);
         EXPECT_EQ(ReadAll(box), "abcdef");
         ASSERT_TRUE(box.seek(100));
         EXPECT_EQ(box.tell(), 6);
         // A box read to its end can still be sought back into.
         ASSERT_TRUE(box.seek(4));
         EXPECT_EQ(ReadAll(box), "ef");
       }},
      {"opening an open box", Jp2Box("once", ""),
       [](BoxFixture& f) {
         jp2_input_box box;
         f.Open(box);
         // The same object, not closed in between, is opened a second time.
         f.Open(box);
       },
       "Attempting to call `jp2_input_box::open' without first closing the box."},
      {"reading two boxes out of order", Jp2Box("frst", "abcd") + Jp2Box("scnd", "efgh"),
       [](BoxFixture& f) {
         jp2_input_box first, second;
         ASSERT_TRUE(f.Open(first));
         // The first box takes 8 + 4 bytes, so the second starts at 12. Two boxes may be open at
         // once; it is the order of the reads that matters.
         ASSERT_TRUE(f.Open(second, 12));
         EXPECT_EQ(ReadAll(second), "efgh");
         // Goes back to bytes before those just read, which the seekable source can do; on the
         // sequential one the check ends in the error given below.
         EXPECT_EQ(ReadAll(first), "abcd");
       },
       nullptr, SIZE_MAX,
       "Non-seekable JP2 sources must be read sequentially.  You are attempting to read from "
       "multiple boxes simultaneously."},
  };
  RunBoxCases(cases);
}

TEST(Jp2BoxReader, Placeholders) {
  // An empty box of 8 bytes, so each placeholder put behind it starts at offset 8.
  const std::string before = Jp2Box("frst", "");
  const std::string after = Jp2Box("next", "zz");
  // Stream-equivalent header: identifier, length, type.
  const std::string equivalent = Be64(7) + Be32(16) + "equi";
  // Makes a check that the placeholder opens as another box of the given type and size. The size
  // leaves out that box's 8-byte header: a length of 12 gives 4, and one of 16 gives 8. The values
  // are captured by copy because the check runs after this call has returned.
  auto opens_as = [](uint32_t type, int remaining) {
    return [type, remaining](BoxFixture& f) {
      jp2_input_box box;
      ASSERT_TRUE(f.Open(box, 8));
      EXPECT_EQ(box.get_box_type(), type);
      EXPECT_EQ(box.remaining_bytes(), remaining);
      box.close();
      // The step is the placeholder's own length.
      ASSERT_TRUE(box.open_next());
      EXPECT_EQ(box.get_box_type(), Type("next"));
    };
  };
  const std::vector<BoxCase> cases = {
      {"flag bits clear: the walk steps over it", before + Jp2PlaceholderBox(0, 20, "xml ") + after,
       [](BoxFixture& f) {
         jp2_input_box box;
         ASSERT_TRUE(f.Open(box));
         box.close();
         ASSERT_TRUE(box.open_next());
         // The first open_next already lands on "next"; the placeholder is neither shown nor an
         // error.
         EXPECT_EQ(box.get_box_type(), Type("next"));
       }},
      {"flag bit 0: the original box", before + Jp2PlaceholderBox(1, 12, "xml ") + after,
       opens_as(Type("xml "), 4)},
      {"flag bit 1: the stream equivalent",
       before + Jp2PlaceholderBox(2, 20, "xml ", equivalent) + after, opens_as(Type("equi"), 8)},
      {"flag bit 2: a contiguous code-stream",
       before + Jp2PlaceholderBox(4, 20, "xml ", equivalent + Be64(5)) + after,
       opens_as(Type("jp2c"), INT_MAX)},
      {"a stream equivalent shorter than its header",
       before + Jp2PlaceholderBox(2, 20, "xml ", Be64(7) + Be32(4) + "equi"),
       [](BoxFixture& f) {
         jp2_input_box box;
         // The embedded header gives a length of 4, less than the 8 bytes of the header itself.
         f.Open(box, 8);
       },
       "Illegal box length field encountered in stream equivalent box header embedded within a "
       "JP2 placeholder box."},
      {"a placeholder shorter than 28 bytes", Jp2BoxWithLength(20, "phld", std::string(12, '\0')),
       [](BoxFixture& f) {
         jp2_input_box box;
         // The box has 8 + 12 = 20 bytes.
         f.Open(box);
       },
       "Illegal placeholder box encountered.  Placeholders must not use the extended length "
       "field and must have a length of at least 28 bytes!"},
      {"a placeholder sub-box leaves its parent's limit alone",
       Jp2Box("pare", Jp2PlaceholderBox(1, 12, "xml ")) + after,
       [](BoxFixture& f) {
         jp2_input_box parent, sub;
         ASSERT_TRUE(f.Open(parent));
         ASSERT_TRUE(sub.open_sub_box(parent));
         // The sub-box appears with the type of the original box and not as a placeholder.
         EXPECT_EQ(sub.get_box_type(), Type("xml "));
         sub.close();
         // The parent moved on by the placeholder's own length, which fills it, and not by the 12
         // bytes of the original box.
         EXPECT_EQ(parent.remaining_bytes(), 0);
         EXPECT_TRUE(parent.close());
         ASSERT_TRUE(parent.open_next());
         EXPECT_EQ(ReadAll(parent), "zz");
       }},
  };
  RunBoxCases(cases);
}

TEST(Jp2BoxReader, FamilySourceMisuse) {
  j2k_memory_source source("", true);
  jp2_family_src family;
  family.open(&source);
  // The family is still open from the call above, and even the same source is refused.
  EXPECT_EQ(Jp2ErrorOf([&] { family.open(&source); }),
            std::optional<std::string>(
                "Attempting to open a `jp2_family_src' object which is already open."));
  family.close();
  family.close();  // harmless

  // A source without sequential reading.
  struct Unreadable : j2k_memory_source {
    // Claims no capabilities at all, so sequential reading is missing too.
    Unreadable() : j2k_memory_source("", false) {}
    int query_capabilities() override { return 0; }
  } unreadable;
  // The family was closed above, so this open gets past the check for an open family and fails on
  // the source.
  EXPECT_EQ(Jp2ErrorOf([&] { family.open(&unreadable); }),
            std::optional<std::string>(
                "The `j2k_compressed_source' object supplied to `jp2_family_src::open' must "
                "support sequential reading."));
}

}  // namespace
