/*
 * Finds the rectangle around a mesh shading's points by walking its packed bits. GetMeshBounds
 * builds a reader, whose constructor checks the widths and Decode array and sets usable_ last, so
 * an early return leaves it unusable. Records are measured against the bits left before their
 * points are read, and colours are skipped merely to reach the next record. The matrix is applied
 * once, to the finished box.
 */
#include "pdf/page/mesh_stream_reader.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/color_space.h"
#include "pdf/page/pdf_function.h"

namespace {

// Negative widths from the dictionary wrap to huge values here and so match nothing.
bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> allowed) {
  for (uint32_t candidate : allowed) {
    if (value == candidate) return true;
  }
  return false;
}

// Points and colours of one patch: a patch that continues the previous one
// (flag not 0) shares an edge of 4 points and 2 colours with it.
struct PatchShape {
  int points;
  int colors;
};

// Type 6 has 12 points and type 7 has 16 for a new patch; continuing patches store 8 and 12, as
// the shared edge is not repeated.
PatchShape ShapeOfPatch(int shading_type, int flag) {
  const int points = shading_type == 6 ? 12 : 16;
  return flag == 0 ? PatchShape{points, 4} : PatchShape{points - 4, 2};
}

}  // namespace

MeshStreamReader::MeshStreamReader(const PdfStream* stream, int function_count,
                                   const PdfColorSpace* color_space, bool flags_read) {
  data_.LoadAllData(stream, false, 0, false);
  bits_.Init(data_.GetData(), data_.GetSize());
  const PdfDictionary* dict = stream->GetDict();
  const int32_t coordinate_bits = dict->GetInteger("BitsPerCoordinate");
  const int32_t component_bits = dict->GetInteger("BitsPerComponent");
  const int32_t flag_bits = dict->GetInteger("BitsPerFlag");
  // With functions, a vertex carries one parameter value instead of a full colour.
  components_ = function_count > 0 ? 1 : (color_space ? color_space->CountComponents() : 0);
  if (components_ <= 0 || !IsOneOf(coordinate_bits, {1, 2, 4, 8, 12, 16, 24, 32}) ||
      !IsOneOf(component_bits, {1, 2, 4, 8, 12, 16}) ||
      (flags_read && !IsOneOf(flag_bits, {2, 4, 8}))) {
    return;
  }
  bits_per_coordinate_ = static_cast<uint32_t>(coordinate_bits);
  bits_per_component_ = static_cast<uint32_t>(component_bits);
  bits_per_flag_ = flags_read ? static_cast<uint32_t>(flag_bits) : 0;
  // Shifting a 32-bit one by 32 is undefined, so that width gets its maximum written out.
  coordinate_max_ = bits_per_coordinate_ == 32 ? 4294967295.0
                                               : static_cast<double>((1u << bits_per_coordinate_) - 1);
  component_max_ = (1u << bits_per_component_) - 1;
  const auto decode = ReadFloats(dict->GetElement("Decode"));
  // Decode holds x and y pairs followed by one pair per component: 10 numbers for 3 components.
  if (decode.size() != 4 + 2 * static_cast<size_t>(components_)) return;
  x_min_ = decode[0];
  x_max_ = decode[1];
  y_min_ = decode[2];
  y_max_ = decode[3];
  for (int i = 0; i < components_ && i < kMaxComponentPairs; ++i) {
    component_min_[i] = decode[4 + 2 * i];
    component_max_values_[i] = decode[5 + 2 * i];
  }
  usable_ = true;
}

// Only the low two bits count, whatever the flag's width.
int MeshStreamReader::ReadFlag() { return static_cast<int>(bits_.GetBits(bits_per_flag_) & 3); }

void MeshStreamReader::ReadCoords(float& x, float& y) {
  const double raw_x = bits_.GetBits(bits_per_coordinate_);
  const double raw_y = bits_.GetBits(bits_per_coordinate_);
  // Maps 0 to the minimum and the largest raw value to the maximum: with 8 bits and a range of 0
  // to 510, raw 100 gives 200. Doubles hold 32-bit raw values exactly.
  x = static_cast<float>(x_min_ + raw_x * (x_max_ - x_min_) / coordinate_max_);
  y = static_cast<float>(y_min_ + raw_y * (y_max_ - y_min_) / coordinate_max_);
}

void MeshStreamReader::SkipColors(int colors) {
  for (int color = 0; color < colors; ++color) {
    // Reads and drops the values, which moves the position on.
    for (int i = 0; i < components_; ++i) bits_.GetBits(bits_per_component_);
  }
}

FloatRect GetMeshBounds(const PdfStream* stream, int shading_type, const Matrix* matrix,
                        PdfFunction* const* /*functions: only their count matters*/,
                        int function_count, const PdfColorSpace* color_space) {
  FloatRect bounds;
  if (!stream || !matrix || (function_count <= 0 && !color_space)) return bounds;
  if (shading_type < 4 || shading_type > 7) return bounds;
  MeshStreamReader reader(stream, function_count, color_space, shading_type != 5);
  if (!reader.IsUsable()) return bounds;
  // The first point replaces the empty rectangle; extending that instead would pull the origin
  // into the bounds.
  bool first = true;
  auto extend = [&bounds, &first](float x, float y) {
    if (first) {
      bounds = FloatRect(x, x, y, y);
      first = false;
    } else {
      bounds.UpdateRect(x, y);
    }
  };
  while (true) {
    float x = 0, y = 0;
    if (shading_type <= 5) {
      const uint64_t record = reader.FlagBits() + reader.PointBits() + reader.ColorBits();
      if (record > reader.BitsLeft()) break;
      // The flag is read just to move past it, since every stored vertex counts towards the
      // bounds.
      if (shading_type == 4) reader.ReadFlag();
      reader.ReadCoords(x, y);
      extend(x, y);
      reader.SkipColors(1);
      // Vertex records start on byte boundaries here, so padding bits are passed over.
      reader.ByteAlign();
      continue;
    }
    // The flag must be read before the rest can be measured, because it decides how many points
    // and colours follow.
    if (reader.FlagBits() > reader.BitsLeft()) break;
    const PatchShape shape = ShapeOfPatch(shading_type, reader.ReadFlag());
    if (uint64_t{reader.PointBits()} * shape.points + reader.ColorBits() * shape.colors >
        reader.BitsLeft()) {
      break;
    }
    for (int point = 0; point < shape.points; ++point) {
      reader.ReadCoords(x, y);
      extend(x, y);
    }
    reader.SkipColors(shape.colors);
  }
  bounds.Transform(*matrix);
  return bounds;
}
