// Content built to exhaust the interpreter, and seeded mutants of content
// and inline images: each finishes, its work in step with its input, without
// a sanitizer report.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf/page/clip_path.h"
#include "pdf/page/content_syntax_parser.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/path_object.h"
#include "pdf/page/text_object.h"
#include "tests/pdf/page/content_parse_support.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/work_measure.h"

namespace {

using pagetest::ExtraObject;
using pagetest::InterpretedPage;

std::string DeepNesting(int depth) {
  return "/Tag << /K " + std::string(depth, '[') + std::string(depth, ']') + " >> BDC 0 0 5 5 re f";
}

// The work of interpreting `content` on a page of its own (one page lives at
// a time), with a font placed as object `font` when it is not 0.
kqtest::Work WorkToParse(const std::string& content, const char* resources = "<< >>",
                         const std::vector<ExtraObject>& objects = {},
                         const PdfContentParseOptions& options = {}, uint32_t font = 0) {
  InterpretedPage page(content, resources, objects);
  if (font) page.PlaceFont(font);
  return kqtest::WorkOf([&] { page.Parse(options); });
}

TEST(ContentHostile, DeepNestingInADictionaryIsDiscarded) {
  const kqtest::Work small = WorkToParse(DeepNesting(25000));
  InterpretedPage page(DeepNesting(100000));
  const kqtest::Work large = kqtest::WorkOf([&] { page.Parse(); });
  EXPECT_THAT(page.Descriptions(), testing::ElementsAre(testing::HasSubstr("path f2 s0")));
  EXPECT_TRUE(kqtest::GrewInStep(small, large, 4));
}

TEST(ContentHostile, NestingWithinTheLimitIsKept) {
  const int depth = PdfContentSyntaxParser::kMaxNesting - 1;
  const std::string content = "<< /K " + std::string(depth, '[') + std::string(depth, ']') + " >>";
  PdfContentSyntaxParser reader(reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size()));
  EXPECT_EQ(reader.GetNextElement(), PdfContentSyntaxParser::kObject);
}

TEST(ContentHostile, SelfDrawingFormIsNotEnteredAgain) {
  InterpretedPage page("/Self Do", "<< /XObject << /Self 10 0 R >> >>",
                       {{10, "<< /Subtype /Form /Resources << /XObject << /Self 10 0 R >> >> >>",
                         "0 0 5 5 re f /Self Do /Self Do", true}});
  page.Parse();
  ASSERT_EQ(page.Objects().size(), 1u);
  const PdfForm* form = static_cast<const PdfFormObject*>(page.Objects()[0])->form;
  // The path and two empty form objects.
  ASSERT_EQ(form->GetObjectList().GetCount(), 3);
  const auto* inner =
      static_cast<const PdfFormObject*>(form->GetObjectList().GetTailPosition()->data);
  EXPECT_EQ(inner->form->GetObjectList().GetCount(), 0);
}

// `length` forms, each drawing the next ten times.
std::vector<ExtraObject> TenWayChain(uint32_t length) {
  std::vector<ExtraObject> forms;
  for (uint32_t objnum = 10; objnum < 10 + length; ++objnum) {
    std::string content;
    for (int i = 0; i < 10; ++i) content += "/N Do ";
    forms.push_back({objnum,
                     "<< /Subtype /Form /Resources << /XObject << /N " +
                         std::to_string(objnum + 1) + " 0 R >> >> >>",
                     content, true});
  }
  return forms;
}

int64_t CountObjects(const PdfPageObjectHolder* holder) {
  int64_t count = 0;
  for (PtrList::Node* node = holder->GetObjectList().GetHeadPosition(); node; node = node->next) {
    const auto* object = static_cast<const PdfPageObject*>(node->data);
    ++count;
    if (object->GetKind() == kFormObject) {
      count += CountObjects(static_cast<const PdfFormObject*>(object)->form);
    }
  }
  return count;
}

// A chain of five forms draws a hundred thousand times and one of seventeen
// 10^17 times; past the budget of a million draws, each up to four times as
// deep as the shorter chain's, the longer chain may do no more than about
// forty times the work of the shorter one.
TEST(ContentHostile, TenWayChainOfFormsStopsAtTheBudget) {
  constexpr int kShortChainDraws = 111110;  // 10 + 100 + ... + 10^5
  constexpr int kMostWork = (ContentParseBudget::kMaxObjects / kShortChainDraws + 1) * (17 / 5 + 1);
  for (int form_objects : {1, 0}) {
    SCOPED_TRACE(form_objects ? "form objects" : "flattened");
    PdfContentParseOptions options;
    options.form_objects = form_objects;
    const kqtest::Work small =
        WorkToParse("/N Do", "<< /XObject << /N 10 0 R >> >>", TenWayChain(5), options);
    InterpretedPage page("/N Do", "<< /XObject << /N 10 0 R >> >>", TenWayChain(17));
    const kqtest::Work large = kqtest::WorkOf([&] { page.Parse(options); });
    EXPECT_TRUE(kqtest::GrewInStep(small, large, kMostWork));
    if (!form_objects) continue;
    // Objects and forms entered share the budget; past it, each form still
    // open makes its last few draws as empty objects.
    const int64_t made = CountObjects(page.page());
    EXPECT_GT(made, ContentParseBudget::kMaxObjects / 2);
    EXPECT_LT(made, ContentParseBudget::kMaxObjects + 10 * 17);
  }
}

std::string PathOfPoints(int points) {
  std::string content = "0 0 m";
  content.reserve(12 * static_cast<size_t>(points) + 8);
  for (int i = 0; i < points; ++i) content += i % 2 ? " 1 1 l" : " 2 0 l";
  return content + " S";
}

TEST(ContentHostile, MillionPointPathIsBuiltInLinearTime) {
  const kqtest::Work small = WorkToParse(PathOfPoints(250000));
  InterpretedPage page(PathOfPoints(1000000));
  const kqtest::Work large = kqtest::WorkOf([&] { page.Parse(); });
  ASSERT_EQ(page.Objects().size(), 1u);
  const auto* path = static_cast<const PdfPathObject*>(page.Objects()[0]);
  EXPECT_EQ(path->path.GetObject()->GetPointCount(), 1000001);
  EXPECT_TRUE(kqtest::GrewInStep(small, large, 4));
}

// Each object keeps the clip of its moment while the state's clip grows on.
std::string SeparateClips(int clips) {
  std::string content;
  content.reserve(40 * static_cast<size_t>(clips));
  for (int i = 0; i < clips; ++i) {
    content += std::to_string(i % 97) + " " + std::to_string(i % 89) + " 50 50 re W n 0 0 1 1 re f ";
  }
  return content;
}

TEST(ContentHostile, ManySeparateClipsAreBuiltInLinearTime) {
  constexpr int kClips = 100000;
  const kqtest::Work small = WorkToParse(SeparateClips(kClips / 4));
  InterpretedPage page(SeparateClips(kClips));
  const kqtest::Work large = kqtest::WorkOf([&] { page.Parse(); });
  EXPECT_TRUE(kqtest::GrewInStep(small, large, 4));
  const std::vector<PdfPageObject*> objects = page.Objects();
  ASSERT_EQ(objects.size(), static_cast<size_t>(kClips));
  // (The first object lies inside its clip, which it therefore does not keep.)
  for (int index : {1, 500, kClips - 1}) {
    const PdfClipPath* clip = objects[index]->states.clip_path.GetObject();
    ASSERT_EQ(clip->CountPaths(), index + 1);
    const FloatRect last = clip->GetPath(index).GetObject()->GetBoundingBox();
    EXPECT_EQ(last.left, index % 97) << index;
    EXPECT_EQ(last.bottom, index % 89) << index;
  }
}

// Text clips grow the state's clip as paths do: each object keeps the texts
// of its moment without a copy.
std::string SeparateTextClips(int clips) {
  std::string content;
  content.reserve(70 * static_cast<size_t>(clips));
  for (int i = 0; i < clips; ++i) {
    content += "BT /F1 10 Tf 7 Tr " + std::to_string(i % 97) + " 0 Td (a) Tj ET 0 0 1 1 re f ";
  }
  return content;
}

TEST(ContentHostile, ManySeparateTextClipsAreBuiltInLinearTime) {
  constexpr int kClips = 20000;
  const char kResources[] = "<< /Font << /F1 10 0 R >> >>";
  const ExtraObject font = {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "",
                            false};
  const kqtest::Work small = WorkToParse(SeparateTextClips(kClips / 4), kResources, {font}, {}, 10);
  InterpretedPage page(SeparateTextClips(kClips), kResources, {font});
  page.PlaceFont(10);
  const kqtest::Work large = kqtest::WorkOf([&] { page.Parse(); });
  EXPECT_TRUE(kqtest::GrewInStep(small, large, 4));
  const std::vector<PdfPageObject*> objects = page.Objects();
  ASSERT_EQ(objects.size(), static_cast<size_t>(2 * kClips));
  for (int index : {0, 500, kClips - 1}) {
    // The fill after the text of clip `index`: one text and its group's end
    // for each clip so far.
    const PdfClipPath* clip = objects[2 * index + 1]->states.clip_path.GetObject();
    ASSERT_EQ(clip->CountTexts(), 2 * (index + 1)) << index;
    EXPECT_EQ(clip->GetText(2 * index)->GetPosX(), index % 97) << index;
    EXPECT_EQ(clip->GetText(2 * index + 1), nullptr);
  }
}

// An image that claims more than its data holds takes about the work of
// one that claims just its data.
TEST(ContentHostile, HugeInlineImageTakesOnlyWhatIsThere) {
  for (const char* filter : {"", "/F /AHx", "/F /Fl", "/F /RL"}) {
    SCOPED_TRACE(filter);
    const auto image = [filter](const char* size) {
      return "BI " + std::string(size) + " /CS /RGB /BPC 16 " + filter +
             " ID 4142> EI 0 0 1 1 re f";
    };
    const kqtest::Work small = WorkToParse(image("/W 1 /H 1"));
    const kqtest::Work large = WorkToParse(image("/W 2147483647 /H 2147483647"));
    EXPECT_TRUE(kqtest::GrewInStep(small, large, 1));
  }
  {
    // A fax image of 16 rows whose height says two thousand million.
    const std::string fax =
        "BI /W 16 /H 2147483647 /CS /G /BPC 1 /F /CCF /DP << /K -1 /Columns 16 >> ID "
        "\x36\xCD\xB2\x6A\xCD\xB9\xB6\x6D\x93\x56\x6D\xCD\xB3\x6C\x9A\xB3\x6E\x6D\x9B\x64"
        "\xD5\x9B\x73\x6C\xDB\x26\xAC\xDB\x9B\x66\xD9\x35\x66\xDC\xDB\x36\xC9\xAB\x36\xE6"
        "\xD9\xB6\x4D\x59\xB7\x00\x10\x01\nEI";
    InterpretedPage tall(fax);
    kqtest::LargestRequestWatcher watcher;
    tall.Parse();
    EXPECT_LT(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
    EXPECT_THAT(tall.Descriptions(), testing::Contains(testing::HasSubstr("image 16x")));
  }
  InterpretedPage negative("BI /W -5 /H 3 /CS /G /BPC 8 ID abc EI 0 0 1 1 re f");
  negative.Parse();
  EXPECT_THAT(negative.Descriptions(), testing::Contains(testing::HasSubstr("path")));
}

const char kMutationResources[] =
    "<< /Font << /F1 10 0 R >> /XObject << /Fm 11 0 R >>"
    " /ExtGState << /G << /LW 2 /CA 0.5 >> >> /ColorSpace << /C [/Indexed /DeviceRGB 1 <00112233>] >> >>";

std::vector<ExtraObject> MutationObjects() {
  return {{10, "<< /Type /Font /Subtype /Type1 >>"},
          {11, "<< /Subtype /Form /BBox [0 0 9 9] >>", "0 0 m 9 9 l S BT /F1 5 Tf (x) Tj ET",
           true}};
}

void ParseMutants(const std::string& original, uint64_t seed) {
  const std::vector<kqtest::Mutant> mutants = kqtest::MakeMutants(original, seed, 300);
  size_t with_objects = 0;
  for (const kqtest::Mutant& mutant : mutants) {
    InterpretedPage page(mutant.bytes, kMutationResources, MutationObjects());
    if (!page.opened()) continue;
    page.PlaceFont(10);
    for (int form_objects : {1, 0}) {
      PdfContentParseOptions options;
      options.form_objects = form_objects;
      page.Reload();
      page.Parse(options);
    }
    if (!page.Objects().empty()) ++with_objects;
  }
  // The mutants must reach the interpreter: most still make objects.
  EXPECT_GT(with_objects, mutants.size() / 4);
}

TEST(ContentHostile, MutatedContentStreams) {
  ParseMutants(
      "q 1 0 0 1 5 5 cm /G gs 0.5 g 0 0 m 10 0 l 10 10 5 5 0 10 c h f Q "
      "/C cs 1 sc 0 0 20 20 re W n [3 1] 0 d 2 w 0 0 m 20 20 l S "
      "BT /F1 12 Tf 1 0 0 1 10 10 Tm [(ab) -300 (c)] TJ 0 -14 Td (d) ' ET "
      "/Fm Do /P << /MCID 0 >> BDC 5 5 2 2 re f EMC",
      33);
}

TEST(ContentHostile, MutatedInlineImages) {
  ParseMutants("0 0 5 5 re f BI /W 4 /H 2 /CS /G /BPC 8 /F /AHx ID 0102030405060708> EI "
               "BI /W 8 /H 2 /IM true /F /RL ID \x01\xF0\x0F\xFF\x80 EI "
               "BI /W 3 /H 1 /CS /C /BPC 8 ID \x01\x02\x01 EI 0 0 1 1 re f",
               34);
}

}  // namespace
