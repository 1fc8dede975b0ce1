/*
 * Builds boxes and ICC profiles as byte strings from the inside out: fields become big-endian
 * bytes, these are joined into a body, and the length and type go in front. Container boxes take
 * sub-boxes already built, so the outer length is measured last. Field values are not checked
 * against each other, which lets malformed files be made, but a box type, brand or ICC signature
 * that is not four characters throws std::invalid_argument.
 */
#include "tests/support/jp2_box_builder.h"

#include <cmath>
#include <stdexcept>

namespace kqtest {

namespace {

std::string FourCharacters(std::string_view type) {
  if (type.size() != 4) throw std::invalid_argument("box types have four characters");
  return std::string(type);
}

// Keeps the low `bytes` bytes, highest first, and silently drops what does not fit: 0x12345 in 2
// bytes becomes 23 45.
std::string BigEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char(uint8_t(value >> (8 * i))));
  return out;
}

}  // namespace

std::string Be16(uint32_t value) { return BigEndian(value, 2); }
std::string Be32(uint32_t value) { return BigEndian(value, 4); }
std::string Be64(uint64_t value) { return BigEndian(value, 8); }

std::string Jp2BoxWithLength(uint32_t length, std::string_view type, std::string_view body) {
  return Be32(length) + FourCharacters(type) + std::string(body);
}

std::string Jp2BoxWithExtendedLength(uint64_t length, std::string_view type,
                                     std::string_view body) {
  return Be32(1) + FourCharacters(type) + Be64(length) + std::string(body);
}

std::string Jp2Box(std::string_view type, std::string_view body) {
  // The length counts its own 4 bytes and the type's 4 as well, so a 3-byte body gives 11.
  return Jp2BoxWithLength(uint32_t(8 + body.size()), type, body);
}

std::string Jp2ExtendedBox(std::string_view type, std::string_view body) {
  return Jp2BoxWithExtendedLength(16 + body.size(), type, body);
}

std::string Jp2RubberBox(std::string_view type, std::string_view body) {
  return Jp2BoxWithLength(0, type, body);
}

std::string Jp2PlaceholderBox(uint32_t flags, uint32_t original_length,
                              std::string_view original_type, std::string_view rest) {
  // The original length and type form that box's 8-byte header; the length is only written, so no
  // body of that size has to exist.
  const std::string body = Be32(flags) + Be64(1) + Be32(original_length) +
                           FourCharacters(original_type) + std::string(rest);
  return Jp2Box("phld", body);
}

std::string Jp2SignatureBox() { return Jp2Box("jP  ", Be32(0x0D0A870A)); }

std::string Jp2FileTypeBox(std::string_view brand, const std::vector<std::string>& compatible) {
  // The 0 is the minor version. The compatible brands have no count, as the box length ends the
  // list.
  std::string body = FourCharacters(brand) + Be32(0);
  for (const std::string& entry : compatible) body += FourCharacters(entry);
  return Jp2Box("ftyp", body);
}

std::string Jp2HeaderBox(std::string_view sub_boxes) { return Jp2Box("jp2h", sub_boxes); }

std::string Jp2CodestreamBox(std::string_view codestream) { return Jp2Box("jp2c", codestream); }

std::string IhdrBox(const IhdrFields& f) {
  std::string body = Be32(f.height) + Be32(f.width) + Be16(f.components);
  for (uint8_t byte : {f.depth, f.compression, f.unknown_colour_space, f.intellectual_property}) {
    body.push_back(char(byte));
  }
  return Jp2Box("ihdr", body);
}

std::string BpccBox(const std::vector<uint8_t>& depth_bytes) {
  return Jp2Box("bpcc", std::string(depth_bytes.begin(), depth_bytes.end()));
}

std::string ColrBox(uint8_t method, uint8_t precedence, uint8_t approximation,
                    std::string_view rest) {
  std::string body = {char(method), char(precedence), char(approximation)};
  return Jp2Box("colr", body + std::string(rest));
}

std::string ColrEnumeratedBox(uint32_t space, const std::vector<uint32_t>& parameters) {
  std::string rest = Be32(space);
  for (uint32_t word : parameters) rest += Be32(word);
  return ColrBox(1, 0, 0, rest);
}

std::string ColrProfileBox(uint8_t method, std::string_view profile) {
  return ColrBox(method, 0, 0, profile);
}

std::string ColrVendorBox(std::string_view uuid, std::string_view data) {
  return ColrBox(4, 0, 0, std::string(uuid) + std::string(data));
}

std::string PclrBox(uint16_t entries, const std::vector<uint8_t>& depth_bytes,
                    const std::vector<uint64_t>& values) {
  std::string body = Be16(entries);
  body.push_back(char(depth_bytes.size()));
  body.append(depth_bytes.begin(), depth_bytes.end());
  for (size_t i = 0; i < values.size(); ++i) {
    // Values cycle through the columns, and bit 7 of a depth byte is the sign, not part of the
    // depth. With depth bytes 7 and 11, values 0, 2, 4 take 1 byte and values 1, 3, 5 take 2.
    // `depth_bytes` may be empty only when `values` is too, since the modulo divides by its size.
    const int bits = (depth_bytes[i % depth_bytes.size()] & 0x7F) + 1;
    body += BigEndian(values[i], (bits + 7) / 8);
  }
  return Jp2Box("pclr", body);
}

std::string CmapBox(const std::vector<CmapChannel>& channels) {
  std::string body;
  for (const CmapChannel& c : channels) {
    body += Be16(c.component);
    body.push_back(char(c.mapping_type));
    body.push_back(char(c.column));
  }
  return Jp2Box("cmap", body);
}

std::string CdefBox(const std::vector<CdefChannel>& channels) {
  // Unlike cmap, cdef starts with a count of its entries.
  std::string body = Be16(uint32_t(channels.size()));
  for (const CdefChannel& c : channels)
    body += Be16(c.channel) + Be16(c.type) + Be16(c.association);
  return Jp2Box("cdef", body);
}

std::string ResolutionSubBox(std::string_view type, const ResolutionFields& f) {
  std::string body =
      Be16(f.v_numerator) + Be16(f.v_denominator) + Be16(f.h_numerator) + Be16(f.h_denominator);
  // Negative exponents go out in two's complement: -2 becomes FE.
  body.push_back(char(f.v_exponent));
  body.push_back(char(f.h_exponent));
  return Jp2Box(type, body);
}

std::string ResBox(std::string_view sub_boxes) { return Jp2Box("res ", sub_boxes); }

std::string BasicHeaderSubBoxes() { return IhdrBox() + ColrEnumeratedBox(16); }

std::string Jp2File(std::string_view header_sub_boxes, std::string_view codestream) {
  return Jp2SignatureBox() + Jp2FileTypeBox() + Jp2HeaderBox(header_sub_boxes) +
         Jp2CodestreamBox(codestream);
}

std::string IccProfile(const IccProfileFields& f) {
  constexpr size_t kHeaderBytes = 128;
  // Tag offsets count from the start of the profile, so the table's end must be known first: two
  // tags give 128 + 4 + 24 = 156. It follows the real number of tags even when `tag_count`
  // overrides the written one.
  const size_t table_end = kHeaderBytes + 4 + 12 * f.tags.size();
  std::string table = Be32(f.tag_count.value_or(uint32_t(f.tags.size())));
  std::string elements;
  for (const IccTag& tag : f.tags) {
    // Padding keeps each element on a 4-byte boundary, while the table gives the unpadded length.
    // After a first element of 14 bytes at 156, the second starts at 172.
    const size_t offset = table_end + elements.size();
    table += FourCharacters(tag.signature) + Be32(tag.offset.value_or(uint32_t(offset))) +
             Be32(tag.length.value_or(uint32_t(tag.data.size())));
    elements += tag.data;
    while (elements.size() % 4 != 0) elements.push_back('\0');
  }
  const size_t size = table_end + elements.size();
  std::string header = Be32(f.size.value_or(uint32_t(size))) + "kqtt" + Be32(0x02100000) +
                       FourCharacters(f.device_class) + FourCharacters(f.colour_space) +
                       FourCharacters(f.pcs);
  // The fields so far take 24 bytes; zeros fill the gap to offset 36, where ICC places its
  // signature, and then up to the full header size that the tag offsets assume.
  header.resize(36, '\0');
  header += "acsp";
  header.resize(kHeaderBytes, '\0');
  return header + table + elements;
}

std::string IccCurv(const std::vector<uint16_t>& entries) {
  // Without entries the count is 0, which ICC reads as the identity curve.
  std::string element = "curv" + Be32(0) + Be32(uint32_t(entries.size()));
  for (uint16_t entry : entries) element += Be16(entry);
  return element;
}

// A count of 1 makes the entry a gamma instead of a curve sample: 0x0233 is 563 / 256, about 2.2.
std::string IccGamma(uint16_t gamma_8_8) { return "curv" + Be32(0) + Be32(1) + Be16(gamma_8_8); }

std::string IccPara(uint16_t function, const std::vector<double>& parameters) {
  std::string element = "para" + Be32(0) + Be16(function) + Be16(0);
  for (double parameter : parameters) {
    // Going through int32_t keeps the sign bits: -0.5 becomes -32768, written as FFFF8000.
    // Parameters must lie from -32768 to just under 32768 to fit.
    element += Be32(uint32_t(int32_t(std::lround(parameter * 65536))));
  }
  return element;
}

std::string IccXyz(int32_t x, int32_t y, int32_t z) {
  // The numbers arrive already scaled, unlike IccPara's: 1.0 is passed as 65536.
  return "XYZ " + Be32(0) + Be32(uint32_t(x)) + Be32(uint32_t(y)) + Be32(uint32_t(z));
}

}  // namespace kqtest
