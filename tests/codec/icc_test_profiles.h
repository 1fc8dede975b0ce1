// ICC profiles made by Little CMS for the tests, saved to memory.
#pragma once

#include "tests/codec/codec_test_util.h"

namespace kqtest {

Bytes SrgbProfile();
Bytes GrayProfile();            // gamma 2.2, D50
Bytes LabProfile(int version);  // 2 or 4
Bytes XyzProfile();
// An output-class CMYK profile whose AToB0 and BToA0 tags are small grids:
// more ink makes a darker colour.
Bytes CmykProfile();

}  // namespace kqtest
