// The file types the converter knows, named by the source's extension.
#pragma once

#include <string_view>

enum FileTypeCode : int {
  kNoFileType = 0,
  kExcelFile = 1,
  kWordFile = 2,
  kPowerPointFile = 3,
  kProjectFile = 4,
  kVisioFile = 5,
  kTextFile = 11,
  kRtfFile = 12,
  kHtmlFile = 13,
  kWpsFile = 21,
  kEtFile = 22,
  kBmpFile = 31,
  kGifFile = 32,
  kJpegFile = 33,
  kTiffFile = 34,
  kPngFile = 35,
  kPdfFile = 41,
};

// The type of an extension (without its dot), compared without regard to
// case; kNoFileType for any other.
FileTypeCode FileTypeForExtension(std::u16string_view extension);
