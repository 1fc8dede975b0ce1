#include "pdf/core/object_text.h"

#include "base/pdf_escapes.h"
#include "base/text_buf.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"

namespace {

void WriteReference(TextBuf& buffer, uint32_t objnum) {
  buffer << " " << ByteString::FromInteger(static_cast<int32_t>(objnum), 0).AsView() << " 0 R";
}

void WriteDictionary(TextBuf& buffer, const PdfDictionary* dict) {
  buffer << "<<";
  ByteString key;
  for (int32_t position = dict->GetStartPosition(); position;) {
    const PdfObject* value = dict->GetNextElement(position, key);
    buffer << "/" << EncodePdfName(key).AsView();
    if (value && value->GetObjNum() != 0) {
      WriteReference(buffer, value->GetObjNum());
      buffer << " ";
    } else {
      WriteObjectText(buffer, value);
    }
  }
  buffer << ">>";
}

void WriteStream(TextBuf& buffer, const PdfStream* stream) {
  if (const PdfDictionary* dict = stream->GetDict()) {
    WriteDictionary(buffer, dict);
  }
  PdfStreamAccessor data;
  data.LoadAllData(stream, true, 0, false);
  buffer << "stream\r\n";
  buffer.AppendBlock(data.GetData(), static_cast<int32_t>(data.GetSize()));
  buffer << "\r\nendstream";
}

}  // namespace

TextBuf& WriteObjectText(TextBuf& buffer, const PdfObject* object) {
  if (!object) return buffer << " null";
  switch (object->type()) {
    case kPdfBoolean:
    case kPdfNumber:
      buffer << " " << object->GetString().AsView();
      break;
    case kPdfString:
      buffer << EncodePdfString(object->AsString()->GetValue(), false).AsView();
      break;
    case kPdfName:
      buffer << "/" << EncodePdfName(object->AsName()->GetValue()).AsView();
      break;
    case kPdfArray: {
      const PdfArray* array = object->AsArray();
      buffer << "[";
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        const PdfObject* element = array->GetElement(i);
        if (element && element->GetObjNum() != 0) {
          WriteReference(buffer, element->GetObjNum());
        } else {
          WriteObjectText(buffer, element);
        }
      }
      buffer << "]";
      break;
    }
    case kPdfDictionary:
      WriteDictionary(buffer, object->AsDictionary());
      break;
    case kPdfStream:
      WriteStream(buffer, object->AsStream());
      break;
    case kPdfNull:
      buffer << " null";
      break;
    case kPdfReference:
      WriteReference(buffer, object->AsReference()->GetRefObjNum());
      buffer << " ";
      break;
  }
  return buffer;
}
