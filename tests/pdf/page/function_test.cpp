/*
 * Checks how PDF functions load from object text and what they return when called. A table of
 * cases covers the edges of exponential, stitching, calculator and sampled functions; two tests
 * bound how deep and how many functions one load may reach; sampled functions are read back on
 * their grid points; and calculator programs are compared with ghostscript. Most tests go from
 * text through LoadFunction to CallFunction, with the parsed object kept in a holder declared
 * before the function, so that the function is destroyed first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object_table.h"
#include "tests/pdf/page/function_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/process_runner.h"

namespace {

using pagetest::CallFunction;
using pagetest::LoadFunction;
using pagetest::StreamText;

// One function and its expected fate. With `loads` false nothing after it is looked at; with
// `calls` false `outputs` stays empty, because the number of outputs is compared after a failed
// call too.
struct FunctionCase {
  const char* name;
  std::string object;
  std::vector<float> inputs;
  bool loads;
  bool calls;
  std::vector<float> outputs;
};

void RunCases(const std::vector<FunctionCase>& cases) {
  for (const FunctionCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdftest::ObjectPtr holder;
    pagetest::FunctionPtr function = LoadFunction(c.object, holder);
    // The ASSERT lines return from RunCases, so a wrong fate or output count ends the table there,
    // while a wrong output value lets the later cases run.
    ASSERT_EQ(function != nullptr, c.loads);
    if (!function) continue;
    bool ok = false;
    const std::vector<float> outputs = CallFunction(*function, c.inputs, ok);
    ASSERT_EQ(ok, c.calls);
    ASSERT_EQ(outputs.size(), c.outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) EXPECT_NEAR(outputs[i], c.outputs[i], 1e-5) << i;
  }
}

// Results are clipped to `range` and inputs to `domain`, so a case with the defaults must work
// within 0 to 10. A case that expects -1 has to widen the range, or it would read 0; one about
// 2147483647 compares inside the program and returns only the boolean.
std::string Calculator(const std::string& program, const std::string& range = "[0 10]",
                       const std::string& domain = "[0 10]") {
  return StreamText("/FunctionType 4 /Domain " + domain + " /Range " + range, program);
}

// A sampled function of `inputs` inputs with one sample along each, 255.
std::string SampledOfInputs(int inputs) {
  std::string domain, size;
  for (int i = 0; i < inputs; ++i) {
    domain += "0 1 ";
    size += "1 ";
  }
  // The table has 1 × 1 × ... = 1 sample, a single byte, for any number of inputs. The cases of 32
  // and 33 inputs thus differ in their inputs alone and not in the data they need. Without Decode
  // the sample maps onto Range: 255 / 255 = 1.
  return StreamText("/FunctionType 0 /Domain [" + domain + "] /Range [0 1] /Size [" + size +
                        "] /BitsPerSample 8",
                    "\xFF");
}

// Gives its input back, 0 + x^1 × (1 - 0) = x, so that a stitching function over it shows the
// encoded value its piece received.
const std::string kHalf = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

// Exponential outputs are C0 + x^N × (C1 - C0), where C0 sets their number and a missing C1 entry
// counts as 1: C0 [0 0.5] with C1 [0.2] gives 0.2 and 0.5 + 1 × 0.5 = 1 at x = 1. Stitching needs
// one bound fewer than pieces and an Encode pair for each piece. Input 0.25 lies halfway into the
// piece from 0 to 0.5, hence 0.5. With Bounds [0], input 0 sits on the bound and goes to the
// second piece, whose Encode starts at 0.3 and not 0.7.
TEST(PdfFunction, EdgeCasesOfLoadingAndCalling) {
  // A calculator that meets a bad operand stops or skips the operator, and the call still succeeds
  // if a value is left: "pop 7 1 if 8" never reaches 8 and returns 1. An empty stack fails the
  // call. Of sampled functions, a short table loads and its missing samples read 0: with Size 4
  // and one byte, input 1 falls on the fourth sample. An empty table loads but cannot be called.
  // The size 65536 × 65536 × 65536 is 2^48 samples, which must fail at loading.
  RunCases({
      {"exponential squares", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>",
       {0.5f}, true, true, {0.25f}},
      {"input clipped to the domain", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>",
       {5}, true, true, {1}},
      {"NaN input counts as the domain minimum",
       "<< /FunctionType 2 /Domain [0.25 1] /C0 [0] /C1 [1] /N 1 >>", {NAN}, true, true, {0.25f}},
      {"missing C0 and C1 give 0 and 1", "<< /FunctionType 2 /Domain [0 1] /N 1 >>", {0.3f}, true,
       true, {0.3f}},
      {"short C1 takes 1", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.5] /C1 [0.2] /N 1 >>",
       {1}, true, true, {0.2f, 1}},
      {"exponential of two inputs fails to load",
       "<< /FunctionType 2 /Domain [0 1 0 1] /C0 [0] /C1 [1] /N 1 >>", {}, false, false, {}},
      {"range shorter than the outputs leaves the rest unclipped",
       "<< /FunctionType 2 /Domain [0 1] /Range [0 0.5] /C0 [0 0] /C1 [1 2] /N 1 >>", {1}, true,
       true, {0.5f, 2}},
      {"wrong input count", kHalf, {0.5f, 0.5f}, true, false, {}},
      {"no Domain", "<< /FunctionType 2 /C0 [0] /C1 [1] /N 1 >>", {}, false, false, {}},
      {"unknown type", "<< /FunctionType 1 /Domain [0 1] >>", {}, false, false, {}},
      {"not a dictionary", "[0 1]", {}, false, false, {}},
      {"stitching sends a bound to the upper piece",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" + kHalf +
           " << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [2] /N 1 >>] >>",
       {0.5f}, true, true, {1}},
      {"stitching between its bounds",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" + kHalf +
           " " + kHalf + "] >>",
       {0.25f}, true, true, {0.5f}},
      {"stitching with a zero-width piece gives the encode minimum",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0] /Encode [0.7 1 0.3 1] /Functions [" +
           kHalf + " " + kHalf + "] >>",
       {0}, true, true, {0.3f}},
      {"stitching with short Bounds",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1 0 1] /Functions [" + kHalf +
           " " + kHalf + "] >>",
       {}, false, false, {}},
      {"stitching with short Encode",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0] /Functions [" + kHalf +
           " " + kHalf + "] >>",
       {}, false, false, {}},
      {"stitching pieces of different widths",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" + kHalf +
           " << /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >>] >>",
       {}, false, false, {}},
      {"stitching of nothing", "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [] /Functions [] >>",
       {}, false, false, {}},
      {"calculator doubles", Calculator("{ 2 mul }"), {3}, true, true, {6}},
      {"calculator leaves the last value", Calculator("{ pop 1 2 3 }"), {0}, true, true, {3}},
      {"calculator that only pops fails", Calculator("{ pop }"), {0}, true, false, {}},
      {"ifelse on 0", Calculator("{ pop 0 { 1 } { 2 } ifelse }"), {0}, true, true, {2}},
      {"if on 1", Calculator("{ pop 1 { 5 } if }"), {0}, true, true, {5}},
      {"if without its procedure stops", Calculator("{ pop 7 1 if 8 }"), {0}, true, true, {1}},
      {"no opening brace", Calculator("2 mul }"), {}, false, false, {}},
      {"no closing brace", Calculator("{ 2 mul"), {}, false, false, {}},
      {"idiv and mod by zero give 0", Calculator("{ 0 idiv 7 0 mod add }"), {4}, true, true, {0}},
      {"index past the stack does nothing", Calculator("{ 5 index }"), {4}, true, true, {4}},
      {"negative copy does nothing", Calculator("{ -1 copy }"), {4}, true, true, {4}},
      {"roll of 0 does nothing", Calculator("{ 0 1 roll }"), {4}, true, true, {4}},
      {"bitshift by 40 gives 0", Calculator("{ 40 bitshift }", "[-10 10]"), {4}, true, true, {0}},
      {"bitshift of a negative right by 40 gives -1",
       Calculator("{ neg -40 bitshift }", "[-10 10]"), {4}, true, true, {-1}},
      {"a huge value saturates as an integer", Calculator("{ 1000000000 mul 1000000 mul 0 or 0 gt }"), {4}, true,
       true, {1}},
      {"idiv of the smallest integer by -1 saturates",
       Calculator("{ pop -2147483648 -1 idiv 2147483647 eq }"), {0}, true, true, {1}},
      {"sampled interpolates 8 bits",
       StreamText("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 "
                  "/Decode [0 1]",
                  std::string("\x00\xFF", 2)),
       {0.5f}, true, true, {0.5f}},
      {"sampled with missing samples reads 0",
       StreamText("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8",
                  std::string("\xFF", 1)),
       {1}, true, true, {0}},
      {"sampled without data fails",
       StreamText("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", ""),
       {0.5f}, true, false, {}},
      {"sampled of a dictionary", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] >>",
       {}, false, false, {}},
      {"sampled Size 0",
       StreamText("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8", "ab"),
       {}, false, false, {}},
      {"sampled of 3 bits",
       StreamText("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 3", "ab"),
       {}, false, false, {}},
      {"sampled of 32 inputs", SampledOfInputs(32), std::vector<float>(32, 1), true, true, {1}},
      {"sampled of 33 inputs", SampledOfInputs(33), {}, false, false, {}},
      {"sampled beyond memory",
       StreamText("/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [65536 65536 65536] "
                  "/BitsPerSample 32",
                  "ab"),
       {}, false, false, {}},
  });
}

// Functions of stitching functions recurse only so deep: a Functions entry
// that names its own function fails instead of exhausting the stack.
TEST(PdfFunction, StitchingNestsAtMostSixteenDeep) {
  // Wraps kHalf in `depth` stitching functions of one piece each, which need no bound and a single
  // Encode pair.
  auto nested = [](int depth) {
    std::string text = kHalf;
    for (int i = 0; i < depth; ++i) {
      text = "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [" + text +
             "] >>";
    }
    return text;
  };
  pdftest::ObjectPtr holder;
  // The innermost kHalf counts as a level too: 15 wrappers make 16 functions, the most that load,
  // and 16 wrappers make 17. The first function is a temporary that is gone before the second call
  // reuses the holder.
  EXPECT_NE(LoadFunction(nested(15), holder), nullptr);
  EXPECT_EQ(LoadFunction(nested(16), holder), nullptr);
}

// Pieces that name shared pieces many times over: fifteen levels of ten
// references each would be 10^15 loads. A load stops after a few thousand
// functions instead of hanging.
TEST(PdfFunction, SharedPiecesLoadOnlySoManyFunctions) {
  // Declared first, so it outlives the document and the functions made from it.
  pagetest::PageModules modules;
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  // Objects 3 to 16 are stitching functions and 17 is kHalf, a chain of 15. That is within the
  // depth the test above allows, so the failure here comes from the number of loads.
  const uint32_t first = 3, last = 17;
  for (uint32_t objnum = first; objnum < last; ++objnum) {
    std::string pieces, bounds, encode;
    for (int i = 0; i < 10; ++i) {
      pieces += std::to_string(objnum + 1) + " 0 R ";
      // Ten pieces take nine bounds, 0.1 to 0.9, so the first round adds none.
      if (i > 0) bounds += "0." + std::to_string(i) + " ";
      encode += "0 1 ";
    }
    builder.AddObject(objnum, "<< /FunctionType 3 /Domain [0 1] /Bounds [" + bounds +
                                  "] /Encode [" + encode + "] /Functions [" + pieces + "] >>");
  }
  builder.AddObject(last, kHalf);
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  const PdfObject* top = parsed.document()->GetTable()->GetIndirectObject(first);
  pagetest::FunctionPtr function(PdfFunction::Load(top));
  EXPECT_EQ(function, nullptr);
  // A shallow one of the same kind loads whole.
  pagetest::FunctionPtr shallow(
      PdfFunction::Load(parsed.document()->GetTable()->GetIndirectObject(last - 2)));
  // Object 15 reaches ten references to 16, each with ten to 17: 1 + 10 + 100 = 111 loads, far
  // below the limit.
  ASSERT_NE(shallow, nullptr);
  float x = 0.525f, y = 0;  // 0.25 into the second level, 0.5 into the last
  int count = 0;
  ASSERT_TRUE(shallow->Call(&x, 1, &y, count));
  // Each level stretches a tenth of the domain to the whole, so the rounding error of x grows
  // about a hundredfold on the way down.
  EXPECT_NEAR(y, 0.5f, 1e-4);
}

// Sample n of `count` samples of `bits` bits, packed most significant bit
// first: sample i holds value (i × 37 + 11) mod 2^bits.
uint32_t TestSample(int i, int bits) {
  // The shift is done in 64 bits because `bits` may be 32. The large factor spreads the values
  // over wide samples as well: sample 1 is 2654435772 at 32 bits and, modulo 256, 188 at 8 bits.
  const uint64_t modulus = uint64_t{1} << bits;
  return static_cast<uint32_t>((uint64_t(i) * 2654435761u + 11) % modulus);
}

std::string PackSamples(int count, int bits) {
  // Samples follow one another without padding and only the end is filled up to a byte: three
  // samples of 12 bits are 36 bits, so 5 bytes.
  std::string data((static_cast<size_t>(count) * bits + 7) / 8, '\0');
  for (int i = 0; i < count; ++i) {
    const uint32_t value = TestSample(i, bits);
    for (int b = 0; b < bits; ++b) {
      const size_t bit = static_cast<size_t>(i) * bits + b;
      // Bit 0 of a sample is its highest. For sample 1 of 12 bits that is bit 12 of the data: byte
      // 1, mask 0x80 >> 4 = 0x08.
      if ((value >> (bits - 1 - b)) & 1) data[bit / 8] |= static_cast<char>(0x80 >> (bit % 8));
    }
  }
  return data;
}

TEST(PdfFunction, SampledIsExactOnGridPoints) {
  // The first size differs from the others, so that inputs taken in the wrong order would meet
  // wrong samples.
  const int sizes[] = {3, 2, 2};
  for (int inputs = 1; inputs <= 3; ++inputs) {
    for (int bits : {1, 2, 4, 8, 12, 16, 24, 32}) {
      SCOPED_TRACE("inputs " + std::to_string(inputs) + " bits " + std::to_string(bits));
      int points = 1;
      std::string domain, size;
      for (int i = 0; i < inputs; ++i) {
        points *= sizes[i];
        // The domain ends at size - 1, which is also where the default Encode ends, so whole
        // inputs fall right on samples and no interpolation blurs the result.
        domain += "0 " + std::to_string(sizes[i] - 1) + " ";
        size += std::to_string(sizes[i]) + " ";
      }
      const double max = bits == 32 ? 4294967295.0 : double((uint64_t{1} << bits) - 1);
      // Range has two pairs and so the function two outputs, which takes two samples for each grid
      // point.
      const std::string text = StreamText(
          "/FunctionType 0 /Domain [" + domain + "] /Range [0 1 0 1] /Size [" + size +
              "] /BitsPerSample " + std::to_string(bits),
          PackSamples(points * 2, bits));
      pdftest::ObjectPtr holder;
      pagetest::FunctionPtr function = LoadFunction(text, holder);
      ASSERT_NE(function, nullptr);
      for (int point = 0; point < points; ++point) {
        std::vector<float> in;
        int rest = point;
        for (int i = 0; i < inputs; ++i) {
          // Splits the point's number into grid coordinates with the first input varying fastest,
          // the order in which the samples are stored. With sizes 3 and 2, point 5 is 5 % 3 = 2
          // and then 5 / 3 = 1, so the inputs are (2, 1).
          in.push_back(static_cast<float>(rest % sizes[i]));
          rest /= sizes[i];
        }
        bool ok = false;
        const std::vector<float> out = CallFunction(*function, in, ok);
        ASSERT_TRUE(ok);
        for (int j = 0; j < 2; ++j) {
          // A point's outputs lie side by side: output 1 of point 5 is sample 11. Without Decode,
          // the division by the largest sample value maps it onto the range 0 to 1.
          EXPECT_NEAR(out[j], TestSample(point * 2 + j, bits) / max, 1e-6) << point << " " << j;
        }
      }
    }
  }
}

// One row: the inputs and a program run by ours and by ghostscript. Where
// our result differs from PostScript on purpose, `expected` holds ours and
// `reason` says why.
struct CalculatorRow {
  // Numbers split by spaces, used twice: as PostScript text for ghostscript and as floats for our
  // function.
  std::string inputs;
  std::string program;
  const char* reason = nullptr;
  // Read only where `reason` is set; such a row is not run through ghostscript.
  float expected = 0;
};

// Ghostscript's value of the program's top result (booleans as 1 and 0).
bool GhostscriptValue(const CalculatorRow& row, double& value) {
  const std::string gs = kqtest::FindOnPath("gs");
  if (gs.empty()) return false;
  // The inputs stand before the procedure, as our function pushes them before its program. For "3
  // 4" and "gt" the stack holds false; dup keeps it while its type is tested, the inner ifelse
  // turns it into 0, and == prints that.
  const std::string code = row.inputs + " { " + row.program +
                           " } exec dup type /booleantype eq { { 1 } { 0 } ifelse } if ==";
  const kqtest::ProcessResult result =
      kqtest::RunProgram(gs, {"-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-c", code});
  if (!result.ExitedWith(0)) return false;
  value = std::strtod(result.out.c_str(), nullptr);
  return true;
}

TEST(PsCalculator, AgreesWithGhostscript) {
  if (kqtest::FindOnPath("gs").empty()) GTEST_SKIP() << "gs is not installed";
  // Only the top of the stack is compared, so some rows dig for what lies below. "4 1 roll" turns
  // 1 2 3 4 into 4 1 2 3 with 3 on top, and the row with three pops after it checks that 4 went to
  // the bottom. For -2.5 round, PostScript gives -2 where ours gives -3.
  const CalculatorRow rows[] = {
      {"3 4", "add"}, {"3 4", "sub"}, {"3 4", "mul"}, {"3 4", "div"},
      {"-7 2", "idiv"}, {"-7 2", "mod"}, {"7 -2", "mod"}, {"2.5", "neg"}, {"-2.5", "abs"},
      {"2.3", "ceiling"}, {"-2.3", "ceiling"}, {"-2.7", "floor"}, {"2.5", "round"},
      {"-2.5", "round", "halves round away from zero", -3},
      {"-2.7", "truncate"}, {"2.7", "cvi"}, {"3", "cvr"}, {"2", "sqrt"},
      {"30", "sin"}, {"60", "cos"}, {"1 -1", "atan"}, {"-1 1", "atan"}, {"2 0.5", "exp"},
      {"10", "ln"}, {"1000", "log"}, {"3 3", "eq"}, {"3 4", "ne"}, {"3 4", "gt"},
      {"4 4", "ge"}, {"3 4", "lt"}, {"5 4", "le"}, {"12 10", "and"}, {"12 10", "or"},
      {"12 10", "xor"}, {"3 4", "gt not"}, {"5 3", "bitshift"}, {"-64 -3", "bitshift"},
      {"", "true"}, {"", "false"}, {"1 2", "pop"}, {"1 2", "exch"}, {"7", "dup mul"},
      {"1 2 3", "2 copy add add add"}, {"1 2 3", "2 index"}, {"1 2 3 4", "4 1 roll"},
      {"1 2 3 4", "3 -1 roll"}, {"1 2 3 4", "4 1 roll pop pop pop"},
      {"0.3", "dup 0.5 gt { 2 mul } { 3 mul } ifelse"},
      {"0.7", "dup 0.5 gt { 2 mul } { 3 mul } ifelse"},
      {"2", "dup 1 gt { dup 3 gt { 10 } { 20 } ifelse add } if"},
  };
  for (const CalculatorRow& row : rows) {
    SCOPED_TRACE(row.inputs + " | " + row.program);
    std::vector<float> inputs;
    std::istringstream numbers(row.inputs);
    for (float value; numbers >> value;) inputs.push_back(value);
    const int count = static_cast<int>(inputs.size());
    std::string domain;
    // Wide enough that no row's input is clipped; 1000 for log is right at the edge.
    for (int i = 0; i < count; ++i) domain += "-1000 1000 ";
    // A program without inputs still needs one: it is popped first.
    const std::string program = count == 0 ? "pop " + row.program : row.program;
    // The 0 only satisfies our function's need for an input; ghostscript runs the row's program
    // without the added pop.
    if (count == 0) {
      inputs.push_back(0);
      domain = "0 1";
    }
    pdftest::ObjectPtr holder;
    // One range pair asks for one output, the top value, and its bounds lie far outside all
    // results of the rows, so clipping cannot hide a difference.
    pagetest::FunctionPtr function =
        LoadFunction(Calculator("{ " + program + " }", "[-1000000000 1000000000]", "[" + domain + "]"), holder);
    ASSERT_NE(function, nullptr);
    bool ok = false;
    const std::vector<float> ours = CallFunction(*function, inputs, ok);
    ASSERT_TRUE(ok);
    if (row.reason) {
      EXPECT_NEAR(ours[0], row.expected, 1e-4) << row.reason;
      continue;
    }
    double theirs = 0;
    // Ghostscript was found above, so false here means that it failed on the row's program, which
    // ends the test.
    ASSERT_TRUE(GhostscriptValue(row, theirs));
    EXPECT_NEAR(ours[0], theirs, 1e-4);
  }
}

}  // namespace
