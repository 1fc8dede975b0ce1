# Turns one font program into a C++ source file holding it as a byte array:
#   cmake -DINPUT=font -DOUTPUT=file.cpp -DSYMBOL=kName -P embed_font.cmake
# defines `const uint8_t kName[]` and `const uint32_t kNameSize`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keep the file readable in an editor.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT} at build time; do not edit.\n"
  "#include <cstdint>\n\n"
  "extern const uint8_t ${SYMBOL}[] = {\n${bytes}\n};\n"
  "extern const uint32_t ${SYMBOL}Size = ${size};\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
