// Marker codes of a JPEG 2000 code-stream that no parameter cluster owns;
// the clusters' own codes (kMarkerSIZ, kMarkerCOD, ...) stand in their
// headers, included here.
#pragma once

#include <cstdint>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/crg_params.h"
#include "jpeg2000/params/poc_params.h"
#include "jpeg2000/params/qcd_params.h"
#include "jpeg2000/params/rgn_params.h"
#include "jpeg2000/params/siz_params.h"

constexpr uint16_t kMarkerSOC = 0xFF4F;
constexpr uint16_t kMarkerTLM = 0xFF55;
constexpr uint16_t kMarkerPLM = 0xFF57;
constexpr uint16_t kMarkerPLT = 0xFF58;
constexpr uint16_t kMarkerPPM = 0xFF60;
constexpr uint16_t kMarkerPPT = 0xFF61;
constexpr uint16_t kMarkerCOM = 0xFF64;
constexpr uint16_t kMarkerSOT = 0xFF90;
constexpr uint16_t kMarkerSOP = 0xFF91;
constexpr uint16_t kMarkerEPH = 0xFF92;
constexpr uint16_t kMarkerSOD = 0xFF93;
constexpr uint16_t kMarkerEOC = 0xFFD9;
