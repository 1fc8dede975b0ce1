// The "BI" operator: an inline image's dictionary, data and image object.
#include <memory>

#include "base/pdf_char_class.h"
#include "base/pdf_escapes.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/color_space.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/content_syntax_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/inline_image_data.h"

namespace {

bool IsDeviceSpaceName(const ByteString& name) {
  return name == "DeviceRGB" || name == "DeviceGray" || name == "DeviceCMYK";
}

// Components per pixel for the expected size and the JPEG decoder: those
// of the colour space, 3 when it does not load, 1 for a mask without one.
int ComponentsOf(PdfDocument* document, const PdfDictionary* dict, const PdfDictionary* resources) {
  const PdfObject* space = dict->GetElement("ColorSpace");
  if (!space) return 1;
  DocResourceCache* cache = DocResourceCache::Of(document);
  const PdfColorSpace* loaded = cache ? cache->GetColorSpace(space, resources) : nullptr;
  return loaded ? loaded->CountComponents() : 3;
}

}  // namespace

PdfStream* PdfContentParser::ReadInlineImage() {
  std::unique_ptr<PdfDictionary, PdfObjectRelease> dict(new PdfDictionary());
  // Without it the image's data would be read as operators.
  if (!dict) FatalOutOfMemory("inline image dictionary");
  while (syntax_->GetNextElement() == PdfContentSyntaxParser::kName) {
    const ByteStringView word = syntax_->GetWord();
    const ByteString key = DecodePdfName(ByteStringView(word.GetPtr() + 1, word.GetLength() - 1));
    if (PdfObject* value = syntax_->ReadObject(true, false)) dict->SetAt(key, value);
  }
  ExpandInlineImageAbbreviations(dict.get());
  const PdfObject* space = dict->GetElement("ColorSpace");
  if (space && space->type() == kPdfName && !IsDeviceSpaceName(space->GetString())) {
    const PdfDictionary* spaces = resources_ ? resources_->GetDict("ColorSpace") : nullptr;
    PdfObject* named = spaces ? spaces->GetElement(space->GetString()) : nullptr;
    // An indirect space stays the document's; a direct one is copied.
    if (named && named->AsReference()) {
      dict->SetAtReference("ColorSpace", named->AsReference()->GetTable(),
                           named->AsReference()->GetRefObjNum());
    } else if (named) {
      dict->SetAt("ColorSpace", named->Clone(false));
    }
  }

  const uint8_t* data = syntax_->GetData();
  const uint32_t size = syntax_->GetSize();
  uint32_t start = syntax_->GetPosition();
  if (start < size && GetPdfCharClass(data[start]) == PdfCharClass::kWhiteSpace) ++start;
  const int components = ComponentsOf(document_, dict.get(), resources_);
  InlineImageData image_data;
  const bool usable =
      ReadInlineImageData(data + start, size - start, dict.get(), components,
                          ExpectedInlineImageSize(dict.get(), components), &image_data);
  uint32_t end = FindInlineImageEnd(data, size, start + (usable ? image_data.consumed : 0));
  // A fax image said to be taller than its data makes the decoder read on
  // into the content after it: when no "EI" follows what it took, the first
  // one after the data's start ends the image, so that the rest is kept.
  if (end == size && usable && image_data.consumed) end = FindInlineImageEnd(data, size, start);
  syntax_->SetPosition(end);
  if (!usable) return nullptr;
  dict->SetAtInteger("Length", static_cast<int32_t>(image_data.size));
  auto* stream = new PdfStream(image_data.bytes, image_data.size, dict.get());
  if (!stream) FatalOutOfMemory("inline image");
  dict.release();
  image_data.bytes = nullptr;
  return stream;
}

void PdfContentParser::HandleBeginImage() {
  PdfStream* stream = ReadInlineImage();
  if (!stream) return;
  DocResourceCache* cache = DocResourceCache::Of(document_);
  if (options_.text_only || !cache) {
    PdfObject::Release(stream);
    return;
  }
  stream->GetDict()->SetAtName("Subtype", ByteString("Image"));
  // A direct stream's image belongs to the one object that shows it.
  AddImageObject(cache->GetImage(stream));
}
