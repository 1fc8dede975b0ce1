// Parameters of code-streams that an independent encoder made: the values
// read must equal what an independent dump reports, and writing the
// segments again must give back the original bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"
#include "jpeg2000/params/segment_helpers.h"
#include "tests/jpeg2000/header_reader.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"

namespace {

using kqtest::IntOf;

using Source = kqtest::OpjSource;

struct OracleCase {
  const char* name;
  Source source;
  std::vector<std::string> options;
  std::vector<uint16_t> also_written = {};  // beyond SIZ, COD and QCD
};

// Compares the main-header values with the dump. The structure must not have been finalised yet,
// so that what is compared is what was read.
void ExpectFacts(kqtest::ParamsStructure& s, const kqtest::OpjFacts& facts) {
  siz_params* siz = s.siz;
  // In two-field attributes field 0 is vertical and field 1 horizontal, the reverse of the
  // encoder's option order: "-d 15,25" must give 15 in field 1 and 25 in field 0.
  EXPECT_EQ(IntOf(siz, Sorigin, 0, 1), facts.x0);
  EXPECT_EQ(IntOf(siz, Sorigin, 0, 0), facts.y0);
  // Ssize is the far corner on the canvas, not a width: an image offset by 7 ends at 7 plus its
  // width.
  EXPECT_EQ(IntOf(siz, Ssize, 0, 1), facts.x1);
  EXPECT_EQ(IntOf(siz, Ssize, 0, 0), facts.y1);
  EXPECT_EQ(IntOf(siz, Stile_origin, 0, 1), facts.tx0);
  EXPECT_EQ(IntOf(siz, Stile_origin, 0, 0), facts.ty0);
  EXPECT_EQ(IntOf(siz, Stiles, 0, 1), facts.tdx);
  EXPECT_EQ(IntOf(siz, Stiles, 0, 0), facts.tdy);
  // Fatal, because the loop below indexes the dump's components by this count. It leaves only this
  // function; the caller goes on to the write-back check.
  ASSERT_EQ(IntOf(siz, Scomponents), facts.numcomps);

  j2k_params* cod = s.cluster(kCodCluster);
  // Rebuilds the style byte: precincts in bit 0, SOP in bit 1, EPH in bit 2. Precincts with EPH,
  // for example, make 1 + 4 = 5.
  EXPECT_EQ(int(kqtest::BoolOf(cod, Cuse_precincts)) | int(kqtest::BoolOf(cod, Cuse_sop)) << 1 |
                int(kqtest::BoolOf(cod, Cuse_eph)) << 2,
            facts.csty);
  EXPECT_EQ(IntOf(cod, Corder), facts.prg);
  EXPECT_EQ(IntOf(cod, Clayers), facts.numlayers);
  EXPECT_EQ(int(kqtest::BoolOf(cod, Cycc)), facts.mct);

  for (int c = 0; c < facts.numcomps; ++c) {
    SCOPED_TRACE("component " + std::to_string(c));
    const kqtest::OpjComponentFacts& f = facts.components[size_t(c)];
    EXPECT_EQ(IntOf(siz, Ssampling, c, 1), f.dx);
    EXPECT_EQ(IntOf(siz, Ssampling, c, 0), f.dy);
    EXPECT_EQ(IntOf(siz, Sprecision, c), f.prec);
    EXPECT_EQ(int(kqtest::BoolOf(siz, Ssigned, c)), f.sgnd);

    // Tile -1 stands for the main header, so this gives the values component c has before any tile
    // overrides them.
    j2k_params* coding = cod->access_relation(-1, c, 0, true);
    const int levels = IntOf(coding, Clevels);
    const bool use_precincts = kqtest::BoolOf(coding, Cuse_precincts);
    // Only bit 0 is compared per component, since SOP and EPH belong to the whole tile and were
    // checked above.
    EXPECT_EQ(int(use_precincts), f.csty & 1);
    EXPECT_EQ(levels + 1, f.numresolutions);
    // The dump gives exponents while Cblk holds samples: blocks 16 wide and 64 high must come out
    // as 4 and 6.
    EXPECT_EQ(exact_log2(IntOf(coding, Cblk, 0, 1)), f.cblkw);
    EXPECT_EQ(exact_log2(IntOf(coding, Cblk, 0, 0)), f.cblkh);
    EXPECT_EQ(IntOf(coding, Cmodes), f.cblksty);
    const bool reversible = kqtest::BoolOf(coding, Creversible);
    EXPECT_EQ(int(reversible), f.qmfbid);
    EXPECT_EQ(IntOf(coding, Ckernels), reversible ? Ckernels_W5X3 : Ckernels_W9X7);
    ASSERT_EQ(int(f.precincts.size()), levels + 1);
    for (int r = 0; r <= levels; ++r) {
      // The dump lists resolutions from the lowest, whereas Cprecincts starts at the highest. With
      // 5 levels, resolution 5 is record 0 and resolution 0 is record 5.
      const int record = levels - r;
      // Without explicit precincts the standard implies 2^15 in both directions, so 15 is used and
      // the attribute is not read.
      const int w = use_precincts ? exact_log2(IntOf(coding, Cprecincts, record, 1)) : 15;
      const int h = use_precincts ? exact_log2(IntOf(coding, Cprecincts, record, 0)) : 15;
      EXPECT_EQ(std::make_pair(w, h), f.precincts[size_t(r)]) << "resolution " << r;
    }

    j2k_params* quant = s.cluster(kQcdCluster)->access_relation(-1, c, 0, true);
    EXPECT_EQ(IntOf(quant, Qguard), f.numgbits);
    bool derived = false;
    // The return value is kept because a reversible segment leaves Qderived unset; for an
    // irreversible one it has to be present.
    const bool derived_known = quant->get(Qderived, 0, 0, derived);
    EXPECT_EQ(reversible ? 0 : derived ? 1 : 2, f.qntsty);
    EXPECT_TRUE(reversible || derived_known);
    // A derived segment carries one step, for the lowest band, though the dump lists 3 × levels +
    // 1 of them, 16 for 5 levels. Only the carried one can be compared.
    const size_t bands = derived ? 1 : f.steps.size();
    ASSERT_EQ(f.steps.size(), size_t(3 * levels + 1));
    for (size_t i = 0; i < bands; ++i) {
      std::pair<int, int> me;
      if (reversible) {
        me = {0, IntOf(quant, Qabs_ranges, int(i))};
      } else {
        // The pairs are mantissa first and exponent second, while the function returns the
        // exponent first, hence the swapped arguments. Reversible bands have no mantissa, so
        // theirs is 0.
        step_to_exponent_mantissa(kqtest::RealOf(quant, Qabs_steps, int(i)), me.second, me.first);
      }
      EXPECT_EQ(me, f.steps[i]) << "subband " << i;
    }

    // Starts at 0, the expected shift for a component without a region of interest, and the result
    // of get() is not checked.
    int shift = 0;
    s.cluster(kRgnCluster)->access_relation(-1, c, 0, true)->get(Rshift, 0, 0, shift);
    EXPECT_EQ(shift, f.roishift);
  }
}

// Writes every dispatched segment of SIZ, COD, COC, QCD, QCC, RGN and POC
// again from the structure and compares it with the original; answers the
// codes written.
std::set<uint16_t> ExpectSegmentsWrittenBack(kqtest::HeaderRead& read) {
  // SIZ is put in at once because it is kept outside the dispatched list and written separately
  // just below.
  std::set<uint16_t> written = {kMarkerSIZ};
  kqtest::ByteCollector siz_bytes;
  read.params->siz->emit_marker_segment(&siz_bytes, nullptr, 0);
  EXPECT_EQ(siz_bytes.data, kqtest::J2kSegmentBytes(read.siz));
  for (size_t i = 0; i < read.segments.size(); ++i) {
    const kqtest::DispatchedSegment& d = read.segments[i];
    const uint16_t code = d.segment.code;
    // Other kinds, such as comments, are left out of both the comparison and the answer.
    if (code != kMarkerCOD && code != kMarkerCOC && code != kMarkerQCD && code != kMarkerQCC &&
        code != kMarkerRGN && code != kMarkerPOC) {
      continue;
    }
    SCOPED_TRACE("segment " + std::to_string(code) + " in tile " + std::to_string(d.tile));
    EXPECT_TRUE(d.taken);
    j2k_params* object = kqtest::ObjectOf(read, i);
    // The code is not added to the set on this path, so the caller's comparison can show the loss
    // as well.
    if (!object) {
      ADD_FAILURE() << "no object took the segment";
      continue;
    }
    // Quantisation objects are finalised before being written and must still give the original
    // bytes; the other kinds are written just as read.
    if (code == kMarkerQCD || code == kMarkerQCC) object->finalize();
    kqtest::ByteCollector bytes;
    const int length = object->emit_marker_segment(&bytes, nullptr, d.tile_part);
    EXPECT_EQ(bytes.data, kqtest::J2kSegmentBytes(d.segment));
    EXPECT_EQ(length, int(bytes.data.size()));
    // With no output the call only measures, and it must arrive at the same length as the real
    // write.
    EXPECT_EQ(object->emit_marker_segment(nullptr, nullptr, d.tile_part), length);
    written.insert(code);
  }
  return written;
}

TEST(J2kParamsOracle, IndependentCodeStreamsReadAndWriteBack) {
  // The option -n counts resolutions, one more than the levels, so "8" gives seven levels and "1"
  // none. Three rates after -r ask for three quality layers.
  const OracleCase cases[] = {
      {"default", Source::gray, {}},
      {"reversible colour", Source::colour, {}},
      {"irreversible", Source::colour, {"-I"}},
      {"no decomposition", Source::gray, {"-n", "1"}},
      {"seven levels", Source::gray, {"-n", "8"}},
      {"code-blocks 16 × 64", Source::gray, {"-b", "16,64"}},
      {"precincts", Source::colour, {"-c", "[64,64],[32,32]"}},
      {"every mode switch", Source::gray, {"-M", "63"}},
      {"no guard bits", Source::gray, {"-GuardBits", "0"}},
      {"five guard bits", Source::colour, {"-GuardBits", "5", "-I"}},
      {"no colour transform", Source::colour, {"-mct", "0"}},
      {"LRCP", Source::colour, {"-p", "LRCP", "-r", "40,10,1"}},
      {"RLCP", Source::colour, {"-p", "RLCP", "-r", "40,10,1"}},
      {"RPCL", Source::colour, {"-p", "RPCL", "-r", "40,10,1"}},
      {"PCRL", Source::colour, {"-p", "PCRL", "-r", "40,10,1"}},
      {"CPRL", Source::colour, {"-p", "CPRL", "-r", "40,10,1"}},
      {"region of interest", Source::colour, {"-ROI", "c=1,U=5"}, {kMarkerRGN}},
      {"progression changes",
       Source::colour,
       {"-POC", "T1=0,0,1,3,2,CPRL/T1=3,0,1,6,3,LRCP"},
       {kMarkerPOC}},
      {"tiles", Source::gray, {"-t", "64,48"}},
      {"tile and image offsets", Source::gray, {"-d", "15,25", "-T", "10,20", "-t", "64,64"}},
      {"image offset", Source::colour, {"-d", "7,3"}},
      {"signed 12 bits", Source::signed12, {}},
      {"sub-sampled components", Source::subsampled, {"-I"}},
  };
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::TempDir dir;
    std::vector<std::string> options = c.options;
    // WriteOpjSource gets the modifiable copy of the options before the encoder does, so whatever
    // it changes there reaches OpjCompress.
    const std::string input = kqtest::WriteOpjSource(dir, c.source, options);
    const std::string codestream = kqtest::OpjCompress(dir, input, options);
    // Reads the file the encoder left in the directory, so it has to follow OpjCompress and come
    // before `dir` is destroyed.
    const kqtest::OpjFacts facts = kqtest::OpjDump(dir.Join("out.j2k"));
    kqtest::HeaderRead read = kqtest::ReadHeaders(codestream);
    ExpectFacts(*read.params, facts);
    std::set<uint16_t> expected = {kMarkerSIZ, kMarkerCOD, kMarkerQCD};
    expected.insert(c.also_written.begin(), c.also_written.end());
    // The sets must match exactly: an unexpected QCC fails the case just as a missing RGN would.
    // Repeated segments count once.
    EXPECT_EQ(ExpectSegmentsWrittenBack(read), expected);
  }
}

}  // namespace
