// Reads the vertex data of mesh shadings (types 4 to 7) to find their bounds.
#pragma once

#include <cstdint>

#include "base/bit_stream.h"
#include "base/geometry.h"
#include "pdf/core/pdf_stream_accessor.h"

class PdfColorSpace;
class PdfFunction;
class PdfStream;

class MeshStreamReader {
 public:
  // Decode pairs kept for colour components.
  static constexpr int kMaxComponentPairs = 8;

  // Loads the stream's data whole and reads its widths and Decode array.
  // `flags_read` says whether the mesh type has flags (all but type 5).
  MeshStreamReader(const PdfStream* stream, int function_count, const PdfColorSpace* color_space,
                   bool flags_read);

  // False when a width is not one the type allows or Decode has the wrong
  // length: the data cannot be read then.
  bool IsUsable() const { return usable_; }

  int ReadFlag();
  void ReadCoords(float& x, float& y);
  // Bits of `colors` colour values.
  void SkipColors(int colors);
  void ByteAlign() { bits_.ByteAlign(); }

  // Bits left after the current position.
  uint64_t BitsLeft() const { return bits_.GetSizeInBits() - bits_.GetPosition(); }
  uint32_t FlagBits() const { return bits_per_flag_; }
  uint32_t PointBits() const { return 2 * bits_per_coordinate_; }
  uint64_t ColorBits() const { return uint64_t{bits_per_component_} * components_; }

 private:
  uint32_t bits_per_coordinate_ = 0;
  uint32_t bits_per_component_ = 0;
  uint32_t bits_per_flag_ = 0;
  int components_ = 0;
  double coordinate_max_ = 0;
  uint32_t component_max_ = 0;
  float x_min_ = 0, x_max_ = 0, y_min_ = 0, y_max_ = 0;
  float component_min_[kMaxComponentPairs] = {};
  float component_max_values_[kMaxComponentPairs] = {};
  bool usable_ = false;
  PdfStreamAccessor data_;
  BitStream bits_;
};

// The bounds of all vertices of a mesh shading of `shading_type` (4 to 7),
// mapped by `matrix`; the empty rectangle without a stream, without
// functions and colour space, without a matrix, or with data that cannot be
// read. Records that do not fit whole in the data are not read.
FloatRect GetMeshBounds(const PdfStream* stream, int shading_type, const Matrix* matrix,
                        PdfFunction* const* functions, int function_count,
                        const PdfColorSpace* color_space);
