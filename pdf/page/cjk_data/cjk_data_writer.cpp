/*
 * Builds the data file in memory. Add collects named bodies, compressing them on request, and
 * Bytes then lays out header, directory and bodies in the order of the Add calls. CMapEntryBody
 * and CharsetEntryBody make bodies that can be passed to Add. Numbers go out low byte first
 * through AppendU16 and AppendU32, whatever the host's byte order.
 */
#include "pdf/page/cjk_data/cjk_data_writer.h"

#include <zlib.h>

#include <algorithm>

#include "pdf/page/cjk_data_format.h"

namespace cjkdata {

void AppendU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void AppendU32(std::string& out, uint32_t value) {
  AppendU16(out, static_cast<uint16_t>(value & 0xFFFF));
  AppendU16(out, static_cast<uint16_t>(value >> 16));
}

bool CjkDataWriter::Add(const std::string& name, const std::string& body, bool compress) {
  if (name.size() >= kNameSize) return false;
  Entry entry{name, body, compress};
  if (compress) {
    // compressBound gives the worst-case length, so compress2 has room; it then sets size to the
    // real length, to which the buffer is cut.
    uLongf size = compressBound(body.size());
    entry.stored.assign(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&entry.stored[0]), &size,
                  reinterpret_cast<const Bytef*>(body.data()), body.size(),
                  Z_BEST_COMPRESSION) != Z_OK) {
      return false;
    }
    entry.stored.resize(size);
  }
  entries_.push_back(std::move(entry));
  return true;
}

std::string CjkDataWriter::Bytes() const {
  std::string out(kFileMagic, 4);
  const uint32_t count = static_cast<uint32_t>(entries_.size());
  AppendU32(out, kFileVersion);
  AppendU32(out, count);
  AppendU32(out, kEntrySize);
  AppendU32(out, kHeaderSize);
  // Offsets count from the start of the file: with two entries the first body lies at 20 + 2 * 76
  // = 172.
  uint32_t offset = kHeaderSize + count * kEntrySize;
  for (const Entry& entry : entries_) {
    std::string name = entry.name;
    // The zero padding also supplies the NUL without which the reader drops an entry.
    name.resize(kNameSize, '\0');
    out += name;
    AppendU32(out, offset);
    AppendU32(out, static_cast<uint32_t>(entry.stored.size()));
    AppendU32(out, entry.compressed ? 1 : 0);
    offset += static_cast<uint32_t>(entry.stored.size());
  }
  for (const Entry& entry : entries_) out += entry.stored;
  return out;
}

std::string CMapEntryBody(const std::vector<CidRange>& ranges) {
  // A block's record count is 16 bits wide, so 65536 ranges become a block of 65535 and a block of
  // 1.
  constexpr size_t kMaxBlockRecords = 0xFFFF;
  std::string out;
  for (size_t start = 0; start < ranges.size(); start += kMaxBlockRecords) {
    const size_t end = std::min(ranges.size(), start + kMaxBlockRecords);
    AppendU16(out, kCidRangeKind);
    AppendU16(out, static_cast<uint16_t>(end - start));
    for (size_t i = start; i < end; ++i) {
      AppendU16(out, ranges[i].first_code);
      AppendU16(out, ranges[i].count);
      AppendU16(out, ranges[i].first_cid);
    }
  }
  return out;
}

std::string CharsetEntryBody(const std::vector<uint16_t>& unicode_by_cid) {
  std::string out(kCharsetMagic, 4);
  AppendU32(out, kCharsetVersion);
  AppendU32(out, 0);  // first CID
  // The last CID is inclusive, so three values give 2; the test for empty keeps size() - 1 from
  // wrapping.
  AppendU32(out, unicode_by_cid.empty() ? 0 : static_cast<uint32_t>(unicode_by_cid.size() - 1));
  AppendU32(out, 0);
  AppendU32(out, kCharsetHeaderSize);
  AppendU32(out, kCharsetRecordSize);
  for (uint16_t value : unicode_by_cid) AppendU16(out, value);
  return out;
}

}  // namespace cjkdata
