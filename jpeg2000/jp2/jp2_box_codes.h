// Four-character codes of the boxes the JP2 reader acts upon, as big-endian
// 32-bit words.
#pragma once

#include <cstdint>

// Packs a four-character literal into one word, first character highest, so that a code compares
// directly with a type field loaded as big-endian: "ftyp" gives 0x66747970. The array bound of 5
// counts the closing zero, so a literal of another length does not compile. Going through uint8_t
// keeps a signed char from spreading its sign bit over the other characters.
constexpr uint32_t jp2_code(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t jp2_signature_4cc = jp2_code("jP  ");
constexpr uint32_t jp2_file_type_4cc = jp2_code("ftyp");
constexpr uint32_t jp2_header_4cc = jp2_code("jp2h");
constexpr uint32_t jp2_image_header_4cc = jp2_code("ihdr");
constexpr uint32_t jp2_bits_per_component_4cc = jp2_code("bpcc");
constexpr uint32_t jp2_colour_4cc = jp2_code("colr");
constexpr uint32_t jp2_palette_4cc = jp2_code("pclr");
constexpr uint32_t jp2_component_mapping_4cc = jp2_code("cmap");
constexpr uint32_t jp2_channel_definition_4cc = jp2_code("cdef");
// The trailing space is part of the code: "res " ends in 0x20.
constexpr uint32_t jp2_resolution_4cc = jp2_code("res ");
constexpr uint32_t jp2_capture_resolution_4cc = jp2_code("resc");
constexpr uint32_t jp2_display_resolution_4cc = jp2_code("resd");
constexpr uint32_t jp2_codestream_4cc = jp2_code("jp2c");
constexpr uint32_t jp2_placeholder_4cc = jp2_code("phld");
