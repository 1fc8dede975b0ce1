/*
 * Writes an object tree as PDF text by recursion: the type switch handles simple values itself and
 * passes containers to helpers that call back into it for nested direct values. Members with an
 * object number are written as references and not entered, which ends the recursion at each
 * indirect object.
 */
#include "pdf/core/object_text.h"

#include <cmath>

#include "base/pdf_escapes.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"

namespace {

void WriteDictionary(TextBuf& buffer, const PdfDictionary* dict) {
  buffer << "<<";
  ByteString key;
  for (int32_t position = dict->GetStartPosition(); position;) {
    const PdfObject* value = dict->GetNextElement(position, key);
    buffer << "/" << EncodePdfName(key).AsView();
    // The value's own number decides, so a dictionary that holds object 7 directly still gets "7 0
    // R" instead of a second full copy.
    if (value && value->GetObjNum() != 0) {
      WriteReferenceText(buffer, value->GetObjNum());
      buffer << " ";
    } else {
      // A null value also comes here and is written as " null", so that the key keeps a value
      // after it.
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
  // The bytes are still encoded, so the filter entries written with the dictionary above continue
  // to describe them.
  buffer.AppendBlock(data.GetData(), static_cast<int32_t>(data.GetSize()));
  buffer << "\r\nendstream";
}

}  // namespace

TextBuf& WriteObjectText(TextBuf& buffer, const PdfObject* object) {
  if (!object) return buffer << " null";
  switch (object->type()) {
    case kPdfBoolean:
      buffer << " " << object->GetString().AsView();
      break;
    case kPdfNumber:
      WriteNumberText(buffer, object->AsNumber());
      break;
    case kPdfString:
      buffer << EncodePdfString(object->AsString()->GetValue(), false).AsView();
      break;
    case kPdfName:
      buffer << "/" << EncodePdfName(object->AsName()->GetValue()).AsView();
      break;
    case kPdfArray:
      WriteArrayText(buffer, object->AsArray(),
                     [&buffer](const PdfObject* element) { WriteObjectText(buffer, element); });
      break;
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
      WriteReferenceText(buffer, object->AsReference()->GetRefObjNum());
      buffer << " ";
      break;
  }
  return buffer;
}

void WriteReferenceText(TextBuf& buffer, uint32_t objnum) {
  buffer << " " << static_cast<int32_t>(objnum) << " 0 R";
}

void WriteNumberText(TextBuf& buffer, const PdfNumber* number) {
  buffer << " " << number->GetString().AsView();
  // The absolute value covers large negative reals too: 3000000000 held as a real is written
  // "3000000000.0", while a number held as an integer is left as it is.
  if (!number->IsInteger() && std::fabs(number->GetValue().real) >= 2147483648.0f) buffer << ".0";
}
