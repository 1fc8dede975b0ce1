// The jbig2-decode program, run as a user would: files and embedded streams
// with globals decode to the PBM jbig2dec writes; broken data gives exit 1,
// the decoder's message and no output file; inputs it cannot take are
// refused unread, and an output it cannot write is left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "tests/codec/jbig2/jbig2dec_oracle.h"
#include "tests/codec/jbig2/symbol_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// The path itself, not what a link names.
bool LinkExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// A file of `size` bytes that starts with `head` and takes no disk space
// past it.
void WriteSparseFile(const std::string& path, const ByteVector& head, uint64_t size) {
  WriteFileBytes(path, std::string(head.begin(), head.end()));
  ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0) << path;
}

// Whether watched files were opened and read since the watch began, as the
// kernel saw it: the same on a fast machine and on a busy one.
class AccessWatch {
 public:
  AccessWatch() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~AccessWatch() { close(descriptor_); }
  AccessWatch(const AccessWatch&) = delete;
  AccessWatch& operator=(const AccessWatch&) = delete;

  bool Watch(const std::string& path) {
    return inotify_add_watch(descriptor_, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
  }
  // The events of every watched path so far, together.
  uint32_t Seen() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while ((got = read(descriptor_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        seen_ |= event->mask;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return seen_;
  }

 private:
  int descriptor_;
  uint32_t seen_ = 0;
};

ByteVector GenericPageFile(const TestBitmap& image) {
  ByteVector file = FileHeader(true, 1);
  const ByteVector body = GenericPageStream(image, NominalGeneric(0, true));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Exit 1, with `message` among what the program wrote to stderr.
void ExpectFailureSaying(const ProcessResult& result, const std::string& message) {
  EXPECT_TRUE(result.ExitedWith(1)) << result.err;
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
}

ProcessResult Decode(const TempDir& dir, const ByteVector& input, const ByteVector& globals = {}) {
  WriteFileBytes(dir.Join("in.jb2"), std::string(input.begin(), input.end()));
  std::vector<std::string> arguments = {dir.Join("in.jb2"), dir.Join("out.pbm")};
  if (!globals.empty()) {
    WriteFileBytes(dir.Join("globals.jb2"), std::string(globals.begin(), globals.end()));
    arguments.push_back(dir.Join("globals.jb2"));
  }
  return RunProgram(BuiltProgram("jbig2-decode"), arguments);
}

TEST(Jbig2DecodeProgram, FilesAndEmbeddedStreamsAgreeWithJbig2dec) {
  TempDir dir;
  const TestBitmap image = MakeTestBitmap(TestPattern::kText, 77, 45, 4);
  const ByteVector file = GenericPageFile(image);
  ProcessResult result = Decode(dir, file);
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  EXPECT_TRUE(ParsePbm(ReadFileBytes(dir.Join("out.pbm"))) == image);
  EXPECT_TRUE(Jbig2decFile(file) == image);

  // A text region over a dictionary in the global segments.
  const std::vector<TestBitmap> glyphs = Glyphs(5, 8);
  const ByteVector globals = Sequential({Segment(1, 0, DirectDictionary(glyphs))});
  const auto instances = Row(glyphs.size(), glyphs);
  TextRegionOptions text;
  TestSegment region =
      Segment(0, 6, TextRegionData(TextRegionInfo(), 5, glyphs, instances, text), {1});
  const ByteVector page = Sequential(PageSegments(kPageWidth, kPageHeight, {region}, 2));
  result = Decode(dir, page, globals);
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  const TestBitmap decoded = ParsePbm(ReadFileBytes(dir.Join("out.pbm")));
  EXPECT_TRUE(decoded == ExpectedPage(glyphs, instances, text));
  EXPECT_TRUE(decoded == Jbig2decEmbedded(page, globals));
}

TEST(Jbig2DecodeProgram, BrokenDataExitsWithTheMessageAndNoFile) {
  TempDir dir;
  TestSegment region = Segment(0, 6, TextRegionData(TextRegionInfo(), 0, {}, {}, {}), {1});
  const ProcessResult result =
      Decode(dir, Sequential(PageSegments(kPageWidth, kPageHeight, {region}, 2)));
  ExpectFailureSaying(result, "text region segment : can't find refered to segments");
  EXPECT_FALSE(Exists(dir.Join("out.pbm")));
  EXPECT_TRUE(RunProgram(BuiltProgram("jbig2-decode"), {dir.Join("missing.jb2")}).ExitedWith(1));
}

TEST(Jbig2DecodeProgram, PageTooLargeSaysItsSizeAndTheLimit) {
  TempDir dir;
  const ProcessResult result =
      Decode(dir, Sequential({Segment(0, 48, PageInfoData(1u << 24, 2048)), Segment(1, 49)}));
  ExpectFailureSaying(result,
                      "a page of 16777216 x 2048 pixels needs 4294967296 bytes, more than the "
                      "limit of 2147483647 bytes");
  EXPECT_EQ(result.err.find("does not decode"), std::string::npos) << result.err;
  EXPECT_FALSE(Exists(dir.Join("out.pbm")));
}

// An input the decoder cannot take is refused once it is opened, before any
// byte of it (or of the globals) is read, whatever its size.
TEST(Jbig2DecodeProgram, InputsItCannotTakeAreRefusedUnread) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Join("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.Join("fifo").c_str(), 0644), 0);
  WriteFileBytes(dir.Join("empty.jb2"), "");
  WriteFileBytes(dir.Join("globals.jb2"), "\x01");
  const ByteVector page = GenericPageFile(MakeTestBitmap(TestPattern::kText, 9, 9, 1));
  WriteFileBytes(dir.Join("page.jb2"), std::string(page.begin(), page.end()));
  // Past the decoder's 32-bit sizes: by a byte, and by the header an
  // embedded stream is given and its globals.
  WriteSparseFile(dir.Join("huge.jb2"), page, (uint64_t{1} << 32) + 1);
  WriteSparseFile(dir.Join("nearly.jb2"), {}, UINT32_MAX - 4);

  const struct {
    const char* input;
    const char* globals;
    const char* message;
  } kCases[] = {
      {"folder", nullptr, "folder: it is a folder, not a file"},
      {"fifo", nullptr, "fifo: it is not a regular file"},
      {"empty.jb2", nullptr, "empty.jb2 is empty"},
      {"huge.jb2", nullptr, "huge.jb2 is 4294967297 bytes, more than the 4294967295"},
      {"nearly.jb2", "globals.jb2", "is 4294967301 bytes, more than the 4294967295"},
      {"page.jb2", "folder", "folder: it is a folder, not a file"},
      {"page.jb2", "fifo", "fifo: it is not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.input) + " " + (c.globals ? c.globals : ""));
    std::vector<std::string> arguments = {dir.Join(c.input), dir.Join("out.pbm")};
    if (c.globals) arguments.push_back(dir.Join(c.globals));
    AccessWatch watch;
    ASSERT_TRUE(watch.Watch(dir.Join(c.input)));
    if (c.globals) {
      ASSERT_TRUE(watch.Watch(dir.Join(c.globals)));
    }
    const ProcessResult result = RunProgram(BuiltProgram("jbig2-decode"), arguments);
    ExpectFailureSaying(result, c.message);
    EXPECT_FALSE(Exists(dir.Join("out.pbm")));
    const uint32_t seen = watch.Seen();
    EXPECT_TRUE(seen & IN_OPEN) << "the watch saw nothing";
    EXPECT_FALSE(seen & IN_ACCESS) << "an input was read";
  }
}

// The module or this program asks for a block of the input's size; where
// the memory allowed cannot give it, the program says so instead of ending
// in an abort.
TEST(Jbig2DecodeProgram, InputsLargerThanTheMemoryAllowedAreRefusedWithAMessage) {
  TempDir dir;
  const uint64_t size = uint64_t{256} << 20;
  WriteSparseFile(dir.Join("file.jb2"), FileHeader(true, 1), size);
  WriteSparseFile(dir.Join("stream.jb2"), {}, size);
  WriteSparseFile(dir.Join("smaller.jb2"), {}, uint64_t{80} << 20);
#if defined(__SANITIZE_ADDRESS__)
  // Address space cannot be limited under the sanitizer; its allocator can.
  const std::string program = BuiltProgram("jbig2-decode");
  const std::vector<std::string> prefix;
  ProcessOptions options;
  options.environment = {{"ASAN_OPTIONS", "allocator_may_return_null=1:max_allocation_size_mb=64"}};
#else
  const std::string program = "/bin/sh";
  const std::vector<std::string> prefix = {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"",
                                           BuiltProgram("jbig2-decode")};
  const ProcessOptions options;
#endif
  const struct {
    const char* input;
    const char* message;
  } kCases[] = {
      // The module's copy of a stand-alone file.
      {"file.jb2", "not enough memory for the 268435456 bytes of"},
      // This program's copy of an embedded stream after the header it adds.
      {"stream.jb2", "not enough memory for the 268435465 bytes to decode"},
      // Where the address space is limited, this program's copy fits and
      // the module's does not.
      {"smaller.jb2", "not enough memory for the 83886089 bytes to decode"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> arguments = prefix;
    arguments.push_back(dir.Join(c.input));
    arguments.push_back(dir.Join("out.pbm"));
    const ProcessResult result = RunProgram(program, arguments, options);
    ExpectFailureSaying(result, c.message);
    EXPECT_EQ(result.err.find("does not decode"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists(dir.Join("out.pbm")));
  }
}

// A page that decodes but cannot be written fails with the reason, and
// what stood at the output's path stays there.
TEST(Jbig2DecodeProgram, AnOutputItCannotWriteIsLeftAsItWas) {
  TempDir dir;
  const ByteVector page = GenericPageFile(MakeTestBitmap(TestPattern::kText, 77, 45, 4));
  WriteFileBytes(dir.Join("page.jb2"), std::string(page.begin(), page.end()));
  ASSERT_EQ(mkdir(dir.Join("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/full", dir.Join("full").c_str()), 0);

  const struct {
    const char* output;
    const char* message;
    bool stays;
  } kCases[] = {
      {"folder", "folder: it is a folder", true},
      {"missing/out.pbm", "out.pbm: No such file or directory", false},
      {"full", "full: No space left on device", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ProcessResult result =
        RunProgram(BuiltProgram("jbig2-decode"), {dir.Join("page.jb2"), dir.Join(c.output)});
    ExpectFailureSaying(result, c.message);
    EXPECT_EQ(LinkExists(dir.Join(c.output)), c.stays);
  }
}

}  // namespace
}  // namespace kqtest
