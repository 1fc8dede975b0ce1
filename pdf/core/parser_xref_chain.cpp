// The Prev chain of cross-reference sections. Each offset is read as what
// stands there, a classic table or a cross-reference stream: a file that one
// program wrote with streams and another updated with a table (or the other
// way round) is as common as either alone.
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"

namespace {

// A Prev or XRefStm offset: 0 when absent; false when it cannot be one.
bool SectionOffset(const PdfDictionary* dict, const char* key, uint32_t& offset) {
  const int32_t value = dict->GetInteger(key);
  if (value < 0) return false;
  offset = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool PdfParser::LoadXrefChain(uint32_t offset) {
  Array<XrefSection> sections;
  const bool loaded = FindXrefSections(offset, sections) && ReadXrefSections(sections);
  for (XrefSection& section : sections) PdfObject::Release(section.stream);
  return loaded;
}

bool PdfParser::FindXrefSections(uint32_t offset, Array<XrefSection>& sections) {
  // Offsets met so far, over tables and streams alike: a Prev that leads
  // back would be followed forever.
  OffsetSet visited;
  // Each XRefStm is read once: sections that share one would read it again
  // and again.
  OffsetSet xref_streams_seen;
  for (;;) {
    if (!visited.insert(offset).second) return false;
    sections.push_back({offset, nullptr, 0});
    XrefSection& section = sections.back();
    uint32_t prev = 0;
    bool has_prev = false;
    PdfDictionary* dict = nullptr;
    syntax_.SetPosition(offset);
    if (syntax_.GetNextWord() == "xref") {
      if (!ReadXrefTable(offset, 0, true, false)) return false;
      dict = ReadTrailer();
      if (!dict) return false;
      KeepSectionDictionary(dict, sections.size() == 1);
      if (!SectionOffset(dict, "XRefStm", section.xref_stream)) return false;
      if (!xref_streams_seen.insert(section.xref_stream).second) section.xref_stream = 0;
      has_prev = dict->KeyExist("Prev");
      if (has_prev && !SectionOffset(dict, "Prev", prev)) return false;
    } else {
      section.stream = ParseXrefStream(offset, prev);
      if (!section.stream) return false;
      PdfObject* copy = CopyOf(*section.stream->GetDict());
      dict = copy ? copy->AsDictionary() : nullptr;
      if (!dict) return false;
      KeepSectionDictionary(dict, sections.size() == 1);
      has_prev = prev != 0;
    }
    if (sections.size() == 1) {
      const uint32_t size = SectionSize(dict);
      if (size == 0 || !entries_.Reset(size)) return false;
    }
    if (!has_prev) return true;
    offset = prev;
  }
}

void PdfParser::KeepSectionDictionary(PdfDictionary* dict, bool newest) {
  if (newest) {
    PdfObject::Release(trailer_);
    trailer_ = dict;
  } else {
    older_trailers_.push_back(dict);
  }
}

bool PdfParser::ReadXrefSections(const Array<XrefSection>& sections) {
  // Oldest first, so that newer entries replace older ones.
  for (size_t i = sections.size(); i-- > 0;) {
    const XrefSection& section = sections[i];
    const bool read = section.stream ? ReadXrefStreamRows(section.stream, true)
                                     : ReadXrefTable(section.offset, section.xref_stream, false,
                                                     i + 1 == sections.size());
    if (!read) return false;
  }
  if (sections.front().stream) {
    object_streams_.InitHashTable(101, true);
    xref_stream_ = true;
  }
  return true;
}
