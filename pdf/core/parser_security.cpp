// Encrypted files: the security handler named by the encryption dictionary,
// its crypto handler, and the metadata stream whose bytes pass through.
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_pubkey_security_handler.h"
#include "pdf/core/pdf_security_handler.h"
#include "pdf/core/pdf_standard_security_handler.h"

namespace {

constexpr char kStandardFilter[] = "Standard";
constexpr char kPubKeyFilter[] = "Adobe.PubSec";

// What a refusal by the handler of `filter` tells the caller: a wrong
// password is not a missing or broken handler.
int RefusalResult(const ByteString& filter) {
  if (filter == kStandardFilter) return kPdfParsePasswordError;
  if (filter == kPubKeyFilter) return kPdfParseCertificateError;
  return kPdfParseHandlerError;
}

}  // namespace

bool PdfParser::ListsObject(uint32_t objnum) const {
  if (!entries_.Has(objnum)) return false;
  switch (entries_.GetType(objnum)) {
    case kPdfXrefInFile:
    case kPdfXrefObjectStream:
      // Offset 0 is how some writers list objects they never wrote.
      return entries_.GetOffset(objnum) != 0;
    case kPdfXrefCompressed:
      return true;
    default:
      return false;
  }
}

int PdfParser::SetUpEncryption() {
  PdfObject* encrypt = trailer_->GetElement("Encrypt");
  if (!encrypt) return kPdfParseSuccess;
  const PdfObject* target = encrypt;
  if (const PdfReference* reference = encrypt->AsReference()) {
    const uint32_t objnum = reference->GetRefObjNum();
    target = document_->GetTable()->GetIndirectObject(objnum);
    // A reference to no object is null, as if the key were absent; an
    // object that is there but does not parse is a damaged dictionary.
    if (!target) return ListsObject(objnum) ? kPdfParseHandlerError : kPdfParseSuccess;
    encrypt_dict_ = target->GetDict();
  } else {
    encrypt_dict_ = encrypt->AsDictionary();
  }
  if (target->type() == kPdfNull) return kPdfParseSuccess;
  // Streams written under an encryption dictionary that cannot be read
  // cannot be read either; written without it, they could never be again.
  if (!encrypt_dict_) return kPdfParseHandlerError;

  const ByteString filter = encrypt_dict_->GetString("Filter");
  security_handler_ = CreateSecurityHandler(filter);
  if (!security_handler_) return kPdfParseHandlerError;
  if (!security_handler_->Init(this, encrypt_dict_)) {
    delete security_handler_;
    security_handler_ = nullptr;
    return RefusalResult(filter);
  }
  crypto_handler_ = security_handler_->CreateCryptoHandler();
  if (!crypto_handler_ || !crypto_handler_->Init(encrypt_dict_, security_handler_)) {
    delete crypto_handler_;
    crypto_handler_ = nullptr;
    return kPdfParseHandlerError;
  }
  syntax_.SetCryptoHandler(crypto_handler_);
  ChooseObjectKeys();
  return kPdfParseSuccess;
}

PdfSecurityHandler* PdfParser::CreateSecurityHandler(const ByteString& filter) {
  if (filter == kStandardFilter) return new PdfStandardSecurityHandler();
  if (filter == kPubKeyFilter) return new PdfPubKeySecurityHandler();
  const ModuleManager* modules = ModuleManager::Get();
  if (!modules) return nullptr;
  if (PdfSecurityHandler* handler = modules->CreateSecurityHandler(filter)) return handler;
  // The host may install a handler when told which one is missing.
  const MissingSecurityHandlerCallback missing = modules->GetMissingSecurityHandlerCallback();
  if (!missing) return nullptr;
  missing(filter.GetCStr());
  return modules->CreateSecurityHandler(filter);
}

void PdfParser::ExemptMetadata() {
  // The metadata stream's stored bytes pass through a re-save unchanged,
  // encrypted or not: read raw, they are never decrypted into garbage.
  if (!security_handler_) return;
  const PdfObject* metadata = document_->GetRoot()->GetElement("Metadata");
  const PdfReference* reference = metadata ? metadata->AsReference() : nullptr;
  if (reference) syntax_.SetUnencryptedObjNum(reference->GetRefObjNum());
}
