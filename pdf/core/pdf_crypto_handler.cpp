/*
 * Decrypts one object's whole data in a single start, stream and finish pass over the cipher's
 * virtual steps.
 */
#include "pdf/core/pdf_crypto_handler.h"

#include "base/binary_buf.h"
#include "base/byte_string.h"

void PdfCryptoHandler::DecryptData(uint32_t objnum, uint32_t generation, const uint8_t* data,
                                   uint32_t size, BinaryBuf& out) {
  out.EstimateSize(static_cast<int32_t>(DecryptGetSize(size)), 0);
  void* context = DecryptStart(objnum, generation);
  DecryptStream(context, data, size, out);
  DecryptFinish(context, out);
}

void PdfCryptoHandler::DecryptString(uint32_t objnum, uint32_t generation, ByteString& text) {
  // A separate buffer, because the bytes of text are the input until DecryptData returns.
  BinaryBuf decrypted;
  DecryptData(objnum, generation, text.GetPtr(), static_cast<uint32_t>(text.GetLength()), decrypted);
  text = decrypted;
}
