// Which object keys a V4 file with a short RC4 key was written with. The
// file key of such a file is 5 to 15 bytes; some writers pad it with zero
// bytes to 16 before deriving the key of each object, others use it as it
// is, and the encryption dictionary reads alike for both. Only the objects
// tell: an object stream decodes under the right keys and is noise under
// the wrong ones.
#include <memory>

#include "pdf/core/object_stream_data.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_security_handler.h"
#include "pdf/core/pdf_standard_security_handler.h"

namespace {

using ObjectPointer = std::unique_ptr<PdfObject, PdfObjectRelease>;

}  // namespace

void PdfParser::ChooseObjectKeys() {
  PdfStandardSecurityHandler* standard = security_handler_->GetStandardSecurityHandler();
  if (!standard || !standard->CanPadFileKey()) return;
  // The key as the file gives it stays unless only the padded one reads:
  // files that cannot be told apart keep the standard reading.
  const uint32_t probe = FirstObjectStream();
  if (probe == 0 || ObjectStreamReads(probe)) return;
  standard->PadFileKey(true);
  const bool padded = crypto_handler_->Init(encrypt_dict_, security_handler_);
  // Streams read with the other key were noise.
  ForgetObjectStreams();
  if (padded && ObjectStreamReads(probe)) return;
  standard->PadFileKey(false);
  crypto_handler_->Init(encrypt_dict_, security_handler_);
  ForgetObjectStreams();
}

uint32_t PdfParser::FirstObjectStream() const {
  // Found by a rebuild, the streams wait to be indexed.
  if (object_streams_pending_) {
    return rebuilt_object_streams_.empty() ? 0 : rebuilt_object_streams_.front();
  }
  for (uint32_t objnum = 1; objnum < entries_.GetCount(); ++objnum) {
    if (entries_.GetType(objnum) != kPdfXrefCompressed) continue;
    const uint32_t stream = entries_.GetOffset(objnum);
    if (!entries_.Has(stream) || entries_.GetOffset(stream) == 0) continue;
    const uint8_t type = entries_.GetType(stream);
    if (type == kPdfXrefObjectStream || type == kPdfXrefInFile) return stream;
  }
  return 0;
}

bool PdfParser::ObjectStreamReads(uint32_t objnum) {
  ObjectPointer object(
      ParseIndirectObjectAt(document_->GetTable(), entries_.GetOffset(objnum), objnum, nullptr));
  const PdfStream* stream = object ? object->AsStream() : nullptr;
  const PdfDictionary* dict = stream ? stream->GetDict() : nullptr;
  const int32_t count = dict ? dict->GetInteger("N") : 0;
  if (count <= 0) return false;
  std::unique_ptr<PdfObjectStreamData> data(new PdfObjectStreamData(stream));
  if (!data || data->OutOfMemory()) {
    syntax_.SetOutOfMemory();
    return false;
  }
  if (data->GetMemberCount() != static_cast<uint32_t>(count)) return false;
  ObjectPointer first(ParseStreamMember(*data, nullptr, data->GetMemberObjNum(0), nullptr));
  if (!first) return false;
  KeepObjectStream(objnum, data.release());
  return true;
}
