# Writes the glyph list and the base encodings' tables as C++ data:
#   cmake -DGLYPH_LIST=glyphlist.txt -DDINGBATS_LIST=zapfdingbats.txt
#         -DNAMES=encoding_names.txt
#         -DGLYPH_LIST_OUTPUT=glyph_list_data.cpp -DTABLES_OUTPUT=encoding_tables_data.cpp
#         -P make_encoding_tables.cmake
# The glyph lists ("name;XXXX[ XXXX...]" lines, "#" comments) become two
# tables sorted by name for a binary search, the standard list and the
# dingbats' list (a1 ...), which only dingbats fonts read; a name with
# several code points keeps the first. Each encoding's Unicode table is its
# glyph names through the standard list, the ZapfDingbats font's encoding
# through the dingbats' list first.

# --- glyph lists ---
# Reads one list: the array entries sorted by name into `out_entries`,
# their number into `out_count`, and each name's value as
# "<prefix>_<name>" in the caller's scope.
function(read_glyph_list list_file prefix out_entries out_count)
  file(STRINGS "${list_file}" glyph_lines REGEX "^[^#]")
  set(names "")
  foreach(line IN LISTS glyph_lines)
    if(NOT line MATCHES "^([A-Za-z0-9_.]+);([0-9A-F]+)")
      message(FATAL_ERROR "Unreadable glyph list line: ${line}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(DEFINED "${prefix}_${name}")
      message(FATAL_ERROR "${list_file} names ${name} again")
    endif()
    set("${prefix}_${name}" "0x${CMAKE_MATCH_2}" PARENT_SCOPE)
    set("${prefix}_${name}" "0x${CMAKE_MATCH_2}")
    list(APPEND names "${name}")
  endforeach()
  # The lookup compares bytes, as a string sort does.
  list(SORT names COMPARE STRING)
  set(entries "")
  foreach(name IN LISTS names)
    string(APPEND entries "    {\"${name}\", ${${prefix}_${name}}},\n")
  endforeach()
  list(LENGTH names count)
  set(${out_entries} "${entries}" PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

read_glyph_list("${GLYPH_LIST}" unicode_of glyph_entries glyph_count)
read_glyph_list("${DINGBATS_LIST}" dingbat_of dingbat_entries dingbat_count)
file(WRITE "${GLYPH_LIST_OUTPUT}.new"
  "// Generated from ${GLYPH_LIST} and ${DINGBATS_LIST} at build time; do not edit.\n"
  "#include \"pdf/page/glyph_list.h\"\n\n"
  "extern const GlyphListEntry kGlyphList[] = {\n${glyph_entries}};\n"
  "extern const uint32_t kGlyphListCount = ${glyph_count};\n\n"
  "extern const GlyphListEntry kDingbatsGlyphList[] = {\n${dingbat_entries}};\n"
  "extern const uint32_t kDingbatsGlyphListCount = ${dingbat_count};\n")
file(RENAME "${GLYPH_LIST_OUTPUT}.new" "${GLYPH_LIST_OUTPUT}")

# --- encodings ---
file(STRINGS "${NAMES}" name_lines REGEX "^[^#]")
set(encoding 0)
foreach(line IN LISTS name_lines)
  if(line MATCHES "^\\[([1-7]) [A-Za-z]+\\]$")
    set(encoding ${CMAKE_MATCH_1})
  elseif(line MATCHES "^([0-9A-F][0-9A-F]) ([A-Za-z0-9_.]+)$" AND encoding GREATER 0)
    math(EXPR code "0x${CMAKE_MATCH_1}")
    set("name_${encoding}_${code}" "${CMAKE_MATCH_2}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "Unreadable encoding line: ${line}")
  endif()
endforeach()

set(names_block "")
set(unicode_block "")
foreach(encoding RANGE 1 8)
  # The eighth table is the Symbol encoding as TrueType fonts map it.
  set(source ${encoding})
  if(encoding EQUAL 8)
    set(source 5)
  endif()
  set(names_row "")
  set(unicode_row "")
  foreach(code RANGE 0 255)
    set(name "${name_${source}_${code}}")
    set(unicode 0)
    if(NOT name STREQUAL "")
      # The ZapfDingbats font's own names are read by its list first.
      if(encoding EQUAL 6 AND DEFINED "dingbat_of_${name}")
        set(unicode "${dingbat_of_${name}}")
      elseif(DEFINED "unicode_of_${name}")
        set(unicode "${unicode_of_${name}}")
      endif()
      string(APPEND names_row "\"${name}\", ")
    else()
      string(APPEND names_row "nullptr, ")
    endif()
    if(encoding EQUAL 8 AND code EQUAL 160)
      set(unicode 0)
    elseif(encoding EQUAL 8 AND code EQUAL 164)
      set(unicode 0x2215)
    endif()
    string(APPEND unicode_row "${unicode}, ")
    math(EXPR column "${code} % 8")
    if(column EQUAL 7)
      string(APPEND names_row "\n    ")
      string(APPEND unicode_row "\n    ")
    endif()
  endforeach()
  if(encoding LESS 8)
    string(APPEND names_block "  {\n    ${names_row}},\n")
  endif()
  string(APPEND unicode_block "  {\n    ${unicode_row}},\n")
endforeach()
file(WRITE "${TABLES_OUTPUT}.new"
  "// Generated from ${NAMES} and the glyph lists at build time; do not edit.\n"
  "#include \"pdf/page/encoding_tables.h\"\n\n"
  "extern const char* const kEncodingGlyphNames[7][256] = {\n${names_block}};\n\n"
  "extern const uint16_t kEncodingUnicodes[8][256] = {\n${unicode_block}};\n")
file(RENAME "${TABLES_OUTPUT}.new" "${TABLES_OUTPUT}")
