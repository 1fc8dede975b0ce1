// Seeded hostile variants of object texts and small documents: everything
// must parse and walk without a sanitizer report, a hang or a crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/pdf_memory_file_read.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/core/pdf_syntax_parser.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/mutation.h"
#include "tests/support/object_text_source.h"
#include "tests/support/test_cipher.h"

using pdftest::ObjectPtr;

namespace {

std::string Deflated(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

// Well-formed starting points for the mutations: nested containers, string escapes, and streams
// with flate, chained text filters and LZW with a predictor. The flate stream's Length comes from
// the real data, so it is right until a mutation touches it.
std::vector<std::string> ObjectTexts() {
  const std::string flate = Deflated("q 1 0 0 1 0 0 cm BT /F1 12 Tf (Hello) Tj ET Q");
  return {
      "<< /Type /Page /Kids [1 0 R (str\\)ing) <4142> ] /N -12.5 /D << /A [ /B 3 0 R ] >> >>",
      "<< /Length " + std::to_string(flate.size()) + " /Filter /FlateDecode >>\nstream\n" + flate +
          "\nendstream",
      "<< /Filter [/AHx /A85 /RL] /Length 12 >> stream\n3C7E7E3E3E>\nendstream",
      "<< /Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 3 >> /Length 4 >> "
      "stream\n\x80\x0B\x60\x50\nendstream",
      "[ (a\\(b\\)c\\101\\12\\\n) <0a0b0c> /Name#20x true false null 12 0 R -3.5 [[<<>>]] ]",
  };
}

// Everything a user of the object may do with it.
void Exercise(const PdfObject* object) {
  // The parser may give no object for a broken text, and a table may have none under a number.
  if (!object) return;
  pdftest::Text(object);
  ObjectPtr copy(object->Clone(true));
  // A copy must equal its source, except for streams, which are exempt from the comparison.
  // Getting no copy at all is accepted.
  if (copy) {
    EXPECT_TRUE(copy->IsIdentical(object) || object->type() == kPdfStream) << pdftest::Text(object);
  }
  // The results are dropped, since what counts is that the conversions survive an object of any
  // type.
  object->GetString();
  object->GetInteger();
  object->GetNumber();
  object->GetType();
  if (const PdfStream* stream = object->AsStream()) {
    // One pass decodes but keeps a final flate step encoded; the other skips the filters
    // altogether.
    for (bool raw : {false, true}) {
      PdfStreamAccessor data;
      data.LoadAllData(stream, raw, 100, !raw);
      // The detached block belongs to the caller even when the accessor was using the stream's own
      // memory, so it is freed in both cases.
      MemFree(data.DetachData());
    }
  }
}

TEST(SyntaxParserHostile, MutantsOfObjectTextsParseCleanly) {
  pdftest::ModuleScope modules;
  kqtest::TestCipher cipher;
  // Goes up by one per text, so each has its own repeatable series of mutants.
  uint64_t seed = 1;
  for (const std::string& original : ObjectTexts()) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, seed++, 700)) {
      SCOPED_TRACE(mutant.description);
      auto* file = new PdfMemoryFileRead(reinterpret_cast<const uint8_t*>(mutant.bytes.data()),
                                         static_cast<uint32_t>(mutant.bytes.size()));
      // Mode 0 parses plainly, mode 1 leaves stream data in the file, and mode 2 sends the object
      // through the cipher. The three parsers share one file.
      for (int mode = 0; mode < 3; ++mode) {
        PdfSyntaxParser parser;
        parser.InitParser(file, 0);
        parser.SetKeepStreamsInFile(mode == 1);
        parser.SetCryptoHandler(mode == 2 ? &cipher : nullptr);
        ObjectPtr object(parser.GetObject(nullptr, 4, 1, nullptr));
        Exercise(object.get());
        // Parsing has moved the position, so the tag search is sent back to the start; the word
        // search after it begins at the end of the text.
        parser.SetPosition(0);
        parser.FindTag("endstream", 0);
        parser.SetPosition(static_cast<uint32_t>(mutant.bytes.size()));
        parser.SearchWord("obj", true, false, 0);
      }
      // Released after the loop, because objects from mode 1 still read their data from the file
      // while they are exercised.
      file->Release();
    }
  }
  // Parsing that breaks off halfway must not leave a decryption context open either.
  EXPECT_EQ(cipher.open_contexts(), 0);
}

// A small document whose objects are mutated one at a time.
TEST(PdfDocumentHostile, MutantsOfADocumentLoadAndWalkCleanly) {
  // The index is the object number. The unmutated tree already has traps: page 3 hangs under both
  // 2 and 4, which makes the Count of 3 with page 8, and font 7 refers to itself. Stream 5 takes
  // its Length from object 6, a plain number that page 3 also lists as content.
  const std::vector<std::string> objects = {
      "",  // no object 0
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] /Resources << /Font << /F1 7 0 R >> "
      ">> >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 3 0 R] /Count 2 >>",
      "<< /Length 6 0 R >> stream\nq Q\nendstream",
      "4",
      "<< /Type /Font /Self 7 0 R /Widths [1 2 3] >>",
      "<< /Type /Page /Parent 4 0 R /Contents 5 0 R >>",
  };
  pdftest::ModuleScope modules;
  uint64_t seed = 100;
  for (size_t target = 1; target < objects.size(); ++target) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(objects[target], seed++, 250)) {
      SCOPED_TRACE(std::to_string(target) + ": " + mutant.description);
      // Declared before the document, so it outlives the document that reads from it.
      kqtest::ObjectTextSource source;
      for (size_t n = 1; n < objects.size(); ++n) {
        source.Add(static_cast<uint32_t>(n), n == target ? mutant.bytes : objects[n]);
      }
      source.SetRoot(1);
      PdfDocument doc(&source);
      // The result is ignored, because a mutant may fail to load and the calls below must cope
      // with that as well.
      doc.LoadDoc();
      // A mutated Count can claim a huge number of pages, so the walk stops after 16.
      for (int i = 0; i < doc.GetPageCount() && i < 16; ++i) {
        PdfDictionary* page = doc.GetPage(i);
        if (!page) continue;
        Exercise(page);
        doc.MakeObjectsIndirect(page, true, true);
        doc.SetPageContents(page);
      }
      // Goes by number, so that objects which no page leads to are exercised too, now after the
      // page edits.
      for (uint32_t n = 1; n < objects.size(); ++n) Exercise(doc.GetTable()->GetIndirectObject(n));
      doc.InsertPage(1);
      PdfObjectTable other(nullptr);
      PtrToPtrMap numbers(10);
      // Object 2 lies on a cycle, as its kids point back to it through Parent, so the import has
      // to end despite that.
      other.ImportObject(doc.GetTable()->GetIndirectObject(2), numbers);
    }
  }
}

}  // namespace
