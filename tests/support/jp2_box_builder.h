// JP2-family files for tests, valid or malformed, box by box: every box
// form, the standard top-level boxes, every header sub-box from its fields,
// and ICC profiles from a header and a tag table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqtest {

// Big-endian fields.
std::string Be16(uint32_t value);
std::string Be32(uint32_t value);
std::string Be64(uint64_t value);

// Box forms. `type` is four characters.
std::string Jp2Box(std::string_view type, std::string_view body);
// Length field 1 and the real length in 64 bits.
std::string Jp2ExtendedBox(std::string_view type, std::string_view body);
// Length field 0: the box runs to the end of its container.
std::string Jp2RubberBox(std::string_view type, std::string_view body);
// Any length field, true or not.
std::string Jp2BoxWithLength(uint32_t length, std::string_view type, std::string_view body);
std::string Jp2BoxWithExtendedLength(uint64_t length, std::string_view type, std::string_view body);
// A placeholder ("phld") for an original box of `original_length` and
// `original_type`; `rest` follows (the stream-equivalent header and
// code-stream fields that flag bits 1 to 3 call for).
std::string Jp2PlaceholderBox(uint32_t flags, uint32_t original_length,
                              std::string_view original_type, std::string_view rest = "");

// Top-level boxes.
std::string Jp2SignatureBox();
std::string Jp2FileTypeBox(std::string_view brand = "jp2 ",
                           const std::vector<std::string>& compatible = {"jp2 "});
std::string Jp2HeaderBox(std::string_view sub_boxes);
std::string Jp2CodestreamBox(std::string_view codestream);

// Header sub-boxes.
struct IhdrFields {
  uint32_t height = 150, width = 200;
  uint16_t components = 3;
  uint8_t depth = 7;  // the depth byte: bits - 1, bit 7 for signed, 255 for bpcc
  uint8_t compression = 7, unknown_colour_space = 0, intellectual_property = 0;
};
std::string IhdrBox(const IhdrFields& fields = {});
std::string BpccBox(const std::vector<uint8_t>& depth_bytes);
// Any method, precedence and approximation, then `rest`.
std::string ColrBox(uint8_t method, uint8_t precedence, uint8_t approximation,
                    std::string_view rest);
std::string ColrEnumeratedBox(uint32_t space, const std::vector<uint32_t>& parameters = {});
std::string ColrProfileBox(uint8_t method, std::string_view profile);
std::string ColrVendorBox(std::string_view uuid, std::string_view data);
// `values` entry by entry, table by table, each in (bits + 7) / 8 bytes.
std::string PclrBox(uint16_t entries, const std::vector<uint8_t>& depth_bytes,
                    const std::vector<uint64_t>& values);
struct CmapChannel {
  uint16_t component;
  uint8_t mapping_type;  // 0 direct, 1 through the palette
  uint8_t column;
};
std::string CmapBox(const std::vector<CmapChannel>& channels);
struct CdefChannel {
  uint16_t channel, type, association;
};
std::string CdefBox(const std::vector<CdefChannel>& channels);
struct ResolutionFields {
  uint16_t v_numerator = 72, v_denominator = 1, h_numerator = 72, h_denominator = 1;
  int8_t v_exponent = 0, h_exponent = 0;
};
// `type` "resc" or "resd".
std::string ResolutionSubBox(std::string_view type, const ResolutionFields& fields = {});
std::string ResBox(std::string_view sub_boxes);

// The header sub-boxes of a plain 200 × 150 8-bit sRGB image.
std::string BasicHeaderSubBoxes();
// Signature, file type, the header box around `header_sub_boxes` and a
// code-stream box around `codestream`.
std::string Jp2File(std::string_view header_sub_boxes, std::string_view codestream = "");

// ICC profiles.
struct IccTag {
  std::string signature;                          // such as "rTRC"
  std::string data;                               // the tag's element, placed after the tag table
  std::optional<uint32_t> offset = std::nullopt;  // written instead of the true one
  std::optional<uint32_t> length = std::nullopt;  // written instead of the true one
};
struct IccProfileFields {
  std::string device_class = "mntr";
  std::string colour_space = "RGB ";
  std::string pcs = "XYZ ";
  std::vector<IccTag> tags;
  std::optional<uint32_t> size;       // written instead of the true size
  std::optional<uint32_t> tag_count;  // written instead of the true count
};
std::string IccProfile(const IccProfileFields& fields);
std::string IccCurv(const std::vector<uint16_t>& entries);
// A `curv` element of one entry: gamma in unsigned 8.8.
std::string IccGamma(uint16_t gamma_8_8);
// A `para` element of function type `function` whose parameters (g, a, b,
// c, d, e, f as far as given) are written in s15.16.
std::string IccPara(uint16_t function, const std::vector<double>& parameters);
// An `XYZ ` element of three s15.16 numbers.
std::string IccXyz(int32_t x, int32_t y, int32_t z);

}  // namespace kqtest
