// Any PDF object written as PDF syntax: the text form of the file writer.
#pragma once

class PdfObject;
class TextBuf;

// Appends the object; an indirect member is written as "N 0 R", nested direct
// objects in full, stream data raw (decrypted, still encoded). A null
// pointer writes " null".
TextBuf& WriteObjectText(TextBuf& buffer, const PdfObject* object);
