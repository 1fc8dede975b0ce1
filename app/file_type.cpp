/*
 * Maps a file extension to its type code by searching a constant table from the top, ignoring
 * case. The code found decides which route converts the file, and an extension without a row ends
 * the conversion as bad input.
 */
#include "app/file_type.h"

#include "platform/text/wide_case.h"

namespace {

struct ExtensionType {
  std::u16string_view extension;
  FileTypeCode type;
};

// No extension appears twice, so the order of the rows does not matter. The open dialog's filter
// is a separate list: "et" and "pdf" have rows here but are not offered there.
constexpr ExtensionType kExtensionTypes[] = {
    {u"xls", kExcelFile},       {u"xlsx", kExcelFile},      {u"xlt", kExcelFile},
    {u"xltx", kExcelFile},      {u"xlsm", kExcelFile},      {u"xlsb", kExcelFile},
    {u"xlam", kExcelFile},      {u"xltm", kExcelFile},      {u"doc", kWordFile},
    {u"docx", kWordFile},       {u"dot", kWordFile},        {u"dotx", kWordFile},
    {u"docm", kWordFile},       {u"dotm", kWordFile},       {u"ppt", kPowerPointFile},
    {u"pptx", kPowerPointFile}, {u"pot", kPowerPointFile},  {u"potx", kPowerPointFile},
    {u"pptm", kPowerPointFile}, {u"ppsx", kPowerPointFile}, {u"ppsm", kPowerPointFile},
    {u"potm", kPowerPointFile}, {u"ppam", kPowerPointFile}, {u"mpp", kProjectFile},
    {u"mppx", kProjectFile},    {u"vsd", kVisioFile},       {u"vsdx", kVisioFile},
    {u"txt", kTextFile},        {u"text", kTextFile},       {u"rtf", kRtfFile},
    {u"htm", kHtmlFile},        {u"html", kHtmlFile},       {u"shtml", kHtmlFile},
    {u"wps", kWpsFile},         {u"et", kEtFile},           {u"bmp", kBmpFile},
    {u"dib", kBmpFile},         {u"gif", kGifFile},         {u"jpg", kJpegFile},
    {u"jpeg", kJpegFile},       {u"jpe", kJpegFile},        {u"tif", kTiffFile},
    {u"tiff", kTiffFile},       {u"png", kPngFile},         {u"pdf", kPdfFile},
};

}  // namespace

FileTypeCode FileTypeForExtension(std::u16string_view extension) {
  for (const ExtensionType& row : kExtensionTypes) {
    // The whole extension must match, so "DOCX" finds "docx" but never "doc". An empty extension,
    // from a path ending in a dot, matches no row.
    if (kq::EqualIgnoringCase(extension, row.extension)) return row.type;
  }
  return kNoFileType;
}
