// Seeded mutants of functions, calculator programs, colour-space arrays, ICC
// profiles and mesh streams: loading and using them must stay within the
// sanitizers and the test's time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/mesh_stream_reader.h"
#include "tests/codec/icc_test_profiles.h"
#include "tests/pdf/page/function_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/mesh_bit_packer.h"
#include "tests/support/mutation.h"

namespace {

using pagetest::StreamText;
// The mesh test has a single input and takes four times as many, 600.
constexpr size_t kMutantsPerInput = 150;

// One well-formed original for each function type: exponential, stitching, sampled and calculator.
// The sampled one holds 3 x 2 samples of 3 outputs at 12 bits, 216 bits or 27 bytes; its length is
// passed explicitly because a zero byte inside would otherwise end the string early.
const std::string kFunctions[] = {
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.5] /C1 [1 0.2] /N 2.5 /Range [0 1 0 1] >>",
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.6] /Encode [0 1 1 0 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 2 >> "
    "<< /FunctionType 2 /Domain [0 1] /N 3 >>] >>",
    StreamText("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [3 2] "
               "/BitsPerSample 12 /Encode [0 2 0 1] /Decode [0 1 1 0 0 1]",
               std::string("\x12\x34\x56\x78\x9A\xBC\xDE\xF0\x11\x22\x33\x44\x55\x66\x77\x88"
                           "\x99\xAA\xBB\xCC\xDD\xEE\xFF\x00\x10\x20\x30",
                           27)),
    StreamText("/FunctionType 4 /Domain [-10 10 -10 10] /Range [-100 100 -100 100]",
               "{ 2 copy gt { exch } if dup 0 lt { neg 3 1 roll } { 1 index mul } ifelse "
               "4 2 bitshift 7 mod cvi 3 idiv exch atan 2 index sin add }"),
};

// Results are not compared: the test passes when every mutant loads or is refused, and evaluates
// or fails, without a crash or sanitizer report. Each original has its own seed, 1 to 4, so a
// failure can be repeated from the trace.
TEST(PdfFunction, HostileFunctionsAndPrograms) {
  uint64_t seed = 1;
  for (const std::string& original : kFunctions) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, seed++, kMutantsPerInput)) {
      SCOPED_TRACE(mutant.description);
      pdftest::ObjectPtr holder;
      pagetest::FunctionPtr function = pagetest::LoadFunction(mutant.bytes, holder);
      if (!function) continue;
      // For the originals with domain [0 1] these lie below it, on both ends, inside and far
      // above.
      for (float x : {-1.0f, 0.0f, 0.37f, 1.0f, 1e9f}) {
        // The input count comes from the mutated function, so the vector is sized anew for each
        // one.
        std::vector<float> inputs(function->CountInputs(), x);
        bool ok = false;
        pagetest::CallFunction(*function, inputs, ok);
      }
    }
  }
}

// Building the string from iterators keeps zero bytes of the binary profile, and StreamText then
// counts them in /Length.
std::string IccArray() {
  const kqtest::Bytes profile = kqtest::GrayProfile();
  return "[/ICCBased " +
         StreamText("/N 1 /Alternate /DeviceGray", std::string(profile.begin(), profile.end())) +
         "]";
}

// The originals nest one space in another, so a mutation can hit the outer array, the base space,
// the tint function or the lookup string. Seeds start at 100, apart from those of the function
// test.
TEST(ColorSpace, HostileArraysAndProfiles) {
  pagetest::PageModules modules;
  const std::string arrays[] = {
      "[/Indexed [/Lab << /Range [-50 50 -50 50] >>] 3 <00112233445566778899AABB>]",
      "[/DeviceN [/A /B /C] [/CalRGB << /Gamma [1.8 2 2.2] /Matrix [1 0 0 0 1 0 0 0 1] >>] " +
          StreamText("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]",
                     "{ 3 1 roll add 2 div exch }") +
          "]",
      "[/Separation /Spot [/Indexed /DeviceCMYK 1 <0011223344556677>] "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]",
      "[/Pattern [/CalGray << /Gamma 2 >>]]",
      IccArray(),
  };
  uint64_t seed = 100;
  for (const std::string& original : arrays) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, seed++, kMutantsPerInput)) {
      SCOPED_TRACE(mutant.description);
      // The cache is looked up by document, and each mutant gets a document of its own.
      PdfDocument document;
      pdftest::ObjectPtr object = pdftest::Parse(mutant.bytes);
      PdfColorSpace* space = DocResourceCache::Of(&document)->GetColorSpace(object.get(), nullptr);
      if (!space) continue;
      const int count = space->CountComponents();
      // The count sizes the buffers below, so a mutant that inflates it fails here instead of
      // causing huge allocations.
      ASSERT_GT(count, 0);
      ASSERT_LE(count, 4096);
      std::vector<float> components(count, 0.5f);
      float r = 0, g = 0, b = 0;
      space->GetRGB(components.data(), r, g, b);
      for (int i = 0; i < count; ++i) {
        float value = 0, min = 0, max = 0;
        // The second GetRGB call runs on the defaults the space itself reports, where the first
        // used 0.5 for every component.
        space->GetDefaultValue(i, value, min, max);
        components[i] = value;
      }
      space->GetRGB(components.data(), r, g, b);
      // Three pixels: `count` bytes each going in, three bytes each coming out. The fill wraps at
      // 256, so byte 7 is 259 - 256 = 3.
      std::vector<uint8_t> in(count * 3), out(9);
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37);
      space->TranslateImageLine(out.data(), in.data(), 3, 3, 1);
    }
  }
}

// The packed data follows the Coons patch layout. The first patch has flag 0 with 12 points and 4
// colours; the next two have flag 1 and share an edge with their predecessor, so they bring only 8
// points and 2 colours. The first patch thus takes 2 + 12 * 24 + 4 * 4 = 306 bits.
TEST(MeshBounds, HostileMeshStreams) {
  pagetest::PageModules modules;
  kqtest::MeshBitPacker packer;
  for (int patch = 0; patch < 3; ++patch) {
    packer.Put(patch ? 1 : 0, 2);
    for (int point = 0; point < (patch ? 8 : 12); ++point) {
      packer.Put(point * 1111, 12);
      packer.Put(point * 777, 12);
    }
    for (int color = 0; color < (patch ? 2 : 4); ++color) packer.Put(color * 9, 4);
  }
  const std::string original =
      StreamText("/BitsPerCoordinate 12 /BitsPerComponent 4 /BitsPerFlag 2 "
                 "/Decode [0 10 -5 5 0 1]",
                 packer.bytes());
  const Matrix matrix(2, 0, 0, 2, 1, 1);
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 7, 4 * kMutantsPerInput)) {
    SCOPED_TRACE(mutant.description);
    pdftest::ObjectPtr stream = pdftest::Parse(mutant.bytes);
    // A mutation can break the syntax or turn the stream into another kind of object.
    if (!stream || !stream->AsStream()) continue;
    // All four mesh types read the same bytes, so the types other than 6 also meet data laid out
    // for a different structure.
    for (int type = 4; type <= 7; ++type) {
      GetMeshBounds(stream->AsStream(), type, &matrix, nullptr, 0, ColorSpaceByName("DeviceGray"));
      GetMeshBounds(stream->AsStream(), type, &matrix, nullptr, 1, nullptr);
    }
  }
}

}  // namespace
