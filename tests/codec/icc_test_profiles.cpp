/*
 * Builds small ICC profiles with Little CMS and returns their bytes. Each builder ends in Saved,
 * which serialises the profile, closes it and throws if there is nothing to return. The CMYK
 * profile is put together by hand: GridPipeline samples a formula at the corners of the input
 * cube, and the two resulting pipelines become its tags.
 */
#include "tests/codec/icc_test_profiles.h"

#include <lcms2.h>

#include <stdexcept>
#include <vector>

namespace kqtest {
namespace {

// Takes over `profile` and closes it.
Bytes Saved(cmsHPROFILE profile) {
  if (!profile) throw std::runtime_error("Little CMS made no profile");
  cmsUInt32Number size = 0;
  Bytes bytes;
  // With a null buffer the call just reports the size; the second call writes. A failed write
  // empties the buffer, so the profile is still closed before the throw below.
  if (cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(profile);
  if (bytes.empty()) throw std::runtime_error("Little CMS saved no profile");
  return bytes;
}

// The value must lie in 0-1: 0.5 gives 32768 and 1 gives 65535.
cmsUInt16Number Unit16(double value) { return cmsUInt16Number(value * 65535.0 + 0.5); }

// A pipeline of one two-point grid from `in` to `out` channels, each
// output a function of the corner.
template <typename Corner>
cmsPipeline* GridPipeline(int in, int out, Corner corner) {
  const int corners = 1 << in;
  std::vector<cmsUInt16Number> table(corners * out);
  // The bits of index name the corner: with four inputs, 5 is 0101, so the inputs are 0, 1, 0, 1.
  // Its three outputs fill table entries 15 to 17.
  for (int index = 0; index < corners; ++index) {
    double inputs[4] = {};
    // The first input varies slowest in a Little CMS grid.
    for (int i = 0; i < in; ++i) inputs[i] = (index >> (in - 1 - i)) & 1;
    double outputs[4] = {};
    corner(inputs, outputs);
    for (int o = 0; o < out; ++o) table[index * out + o] = Unit16(outputs[o]);
  }
  // Saved as a lutAtoB or lutBtoA tag, which wants curves on both sides.
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, in, out);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr));
  cmsPipelineInsertStage(pipeline, cmsAT_END,
                         cmsStageAllocCLut16bit(nullptr, 2, in, out, table.data()));
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
  return pipeline;
}

}  // namespace

Bytes SrgbProfile() { return Saved(cmsCreate_sRGBProfile()); }

Bytes GrayProfile() {
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
  cmsFreeToneCurve(gamma);
  return Saved(profile);
}

Bytes LabProfile(int version) {
  return Saved(version == 2 ? cmsCreateLab2Profile(nullptr) : cmsCreateLab4Profile(nullptr));
}

Bytes XyzProfile() { return Saved(cmsCreateXYZProfile()); }

Bytes CmykProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  // From version 4 on, Little CMS saves the pipelines as lutAtoB and lutBtoA; below that it picks
  // the older table types.
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // Grid values are encoded Lab: L / 100, (a + 128) / 255, (b + 128) / 255.
  cmsPipeline* to_lab = GridPipeline(4, 3, [](const double* ink, double* lab) {
    // Paper gives 1, black alone 0.1 and all four inks 0.00375.
    const double light =
        (1 - 0.75 * ink[0]) * (1 - 0.7 * ink[1]) * (1 - 0.5 * ink[2]) * (1 - 0.9 * ink[3]);
    lab[0] = light;
    lab[1] = (128 + 60 * ink[1] - 40 * ink[0]) / 255;
    lab[2] = (128 + 70 * ink[2] - 50 * ink[0]) / 255;
  });
  // A rough inverse, not an exact one: paper white, with a at 128 / 255, still asks for about 0.1
  // cyan.
  cmsPipeline* from_lab = GridPipeline(3, 4, [](const double* lab, double* ink) {
    ink[0] = 0.5 * (1 - lab[0]) + 0.2 * (1 - lab[1]);
    ink[1] = 0.5 * (1 - lab[0]) + 0.2 * lab[1];
    ink[2] = 0.5 * (1 - lab[0]) + 0.2 * lab[2];
    ink[3] = 0.4 * (1 - lab[0]);
  });
  cmsWriteTag(profile, cmsSigAToB0Tag, to_lab);
  cmsWriteTag(profile, cmsSigBToA0Tag, from_lab);
  // Writing a tag stores a copy, so the pipelines can be freed before the profile is saved.
  cmsPipelineFree(to_lab);
  cmsPipelineFree(from_lab);
  return Saved(profile);
}

}  // namespace kqtest
