// Writes the CJK data file "kvdfcjk.bin" from Adobe's CMap resources (as
// Debian's poppler-data installs them, one folder per collection):
//   make_kvdfcjk RESOURCE_FOLDER OUTPUT
//
// One CMap entry for each predefined name, -H and -V: the CMap it uses
// (usecmap) first, then its own mappings over it, as ranges of one- and
// two-byte codes (longer codes and notdef ranges are left out). One charset
// entry "CIDInfo_" + Ordering for each collection, from its
// Adobe-<collection>-UCS2 CMap: each CID's Unicode value (the first
// character of a sequence), 0 when it has none or lies beyond the Basic
// Multilingual Plane. Names Adobe's set lacks are
// reported and left out. The layout is in pdf/page/cjk_data_format.h.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/page/cjk_data/adobe_cmap_source.h"
#include "pdf/page/cjk_data/cjk_data_writer.h"
#include "pdf/page/cjk_data_format.h"
#include "pdf/page/predefined_cmaps.h"

namespace {

using cjkdata::AdobeCMapSource;

constexpr int kMaxUseDepth = 8;
constexpr int32_t kNoCid = -1;

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

class Generator {
 public:
  explicit Generator(std::string root) : root_(std::move(root)) {}

  // The CMap's CID of every one- and two-byte code; false when its file, or
  // that of a CMap it uses, is missing.
  bool ResolveCMap(const std::string& collection, const std::string& name, int depth,
                   std::vector<int32_t>* cids) const {
    std::string text;
    if (depth > kMaxUseDepth || !ReadFile(root_ + "/" + collection + "/" + name, &text)) {
      return false;
    }
    const AdobeCMapSource source = cjkdata::ParseAdobeCMap(text);
    if (!source.parent.empty() && !ResolveCMap(collection, source.parent, depth + 1, cids)) {
      return false;
    }
    for (const cjkdata::CidMapping& mapping : source.cids) {
      if (mapping.bytes < 1 || mapping.bytes > 2) continue;
      for (uint32_t code = mapping.low; code <= mapping.high && code <= 0xFFFF; ++code) {
        (*cids)[code] = static_cast<int32_t>(mapping.first_cid + (code - mapping.low));
      }
    }
    return true;
  }

  // The charset's CID-to-Unicode values; false without its file.
  bool ResolveCharset(const std::string& collection, std::vector<uint16_t>* values) const {
    std::string text;
    if (!ReadFile(root_ + "/" + collection + "/" + collection + "-UCS2", &text)) return false;
    const AdobeCMapSource source = cjkdata::ParseAdobeCMap(text);
    for (const cjkdata::UnicodeMapping& mapping : source.unicodes) {
      if (mapping.code > 0xFFFF) continue;
      if (values->size() <= mapping.code) values->resize(mapping.code + 1, 0);
      // A sequence (a character with a variation selector) gives its first
      // character; a surrogate pair lies beyond the plane.
      const bool bmp =
          !mapping.units.empty() && (mapping.units[0] < 0xD800 || mapping.units[0] > 0xDFFF);
      (*values)[mapping.code] = bmp ? mapping.units[0] : 0;
    }
    return true;
  }

 private:
  std::string root_;
};

// Runs of consecutive codes with consecutive CIDs.
std::vector<cjkdata::CidRange> RangesOf(const std::vector<int32_t>& cids) {
  std::vector<cjkdata::CidRange> ranges;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const int32_t cid = cids[code];
    if (cid == kNoCid || cid > 0xFFFF) continue;
    if (!ranges.empty()) {
      cjkdata::CidRange& last = ranges.back();
      if (last.first_code + last.count == code && last.first_cid + last.count == cid &&
          last.count < 0xFFFF) {
        ++last.count;
        continue;
      }
    }
    ranges.push_back({static_cast<uint16_t>(code), 1, static_cast<uint16_t>(cid)});
  }
  return ranges;
}

// The full names of a predefined row: the one-letter rows "H" and "V" are
// full names themselves.
std::vector<std::string> FullNames(const PredefinedCMap& row) {
  const std::string name = row.name;
  if (name.size() == 1) return {name};
  return {name + "-H", name + "-V"};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_kvdfcjk RESOURCE_FOLDER OUTPUT\n");
    return 2;
  }
  const Generator generator(argv[1]);
  cjkdata::CjkDataWriter writer;
  size_t row_count = 0;
  const PredefinedCMap* rows = PredefinedCMaps(&row_count);
  for (size_t i = 0; i < row_count; ++i) {
    const std::string collection = std::string("Adobe-") + CharsetOrdering(rows[i].charset);
    for (const std::string& name : FullNames(rows[i])) {
      std::vector<int32_t> cids(0x10000, kNoCid);
      if (!generator.ResolveCMap(collection, name, 0, &cids)) {
        std::fprintf(stderr, "make_kvdfcjk: no CMap %s in %s, left out\n", name.c_str(),
                     collection.c_str());
        continue;
      }
      if (!writer.Add(name, cjkdata::CMapEntryBody(RangesOf(cids)), true)) return 1;
    }
  }
  for (int32_t charset = kCharsetGB1; charset <= kCharsetKorea1; ++charset) {
    const std::string ordering = CharsetOrdering(charset);
    std::vector<uint16_t> values;
    if (!generator.ResolveCharset("Adobe-" + ordering, &values)) {
      std::fprintf(stderr, "make_kvdfcjk: no Adobe-%s-UCS2 in %s\n", ordering.c_str(), argv[1]);
      return 1;
    }
    if (!writer.Add(cjkdata::kCharsetEntryPrefix + ordering, cjkdata::CharsetEntryBody(values),
                    true)) {
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  const std::string bytes = writer.Bytes();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good() ? 0 : 1;
}
