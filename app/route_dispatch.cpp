/*
 * Maps a file type to an entry of the route table and runs it between CoInitialize and
 * CoUninitialize. DispatchByType passes the table from ConversionRoutes to RunRoute and hands its
 * result back unchanged. A failed initialisation runs no route and gets its result from
 * ComFailureResult instead.
 */
#include "app/route_dispatch.h"

#include "app/routes.h"
#include "platform/com/com.h"
#include "platform/core/last_error.h"

namespace {

// E_UNEXPECTED's code, for a failure that carries none.
constexpr int kUnexpectedFailure = 0xFFFF;

int RunRoute(const RouteEntryPoints& routes, LPCWSTR source, LPCWSTR destination,
             FileTypeCode type) {
  switch (type) {
    case kExcelFile:
      return routes.print_with_excel(source);
    case kWordFile:
    case kRtfFile:
      return routes.print_with_word(source);
    case kPowerPointFile:
      return routes.print_with_power_point(source);
    case kProjectFile:
      return routes.print_with_project(source);
    case kVisioFile:
      return routes.print_with_visio(source);
    case kTextFile:
      routes.shell_print(source);
      return 0;
    case kHtmlFile: {
      const int word_result = routes.print_with_word(source);
      // Any non-zero result from Word, negative or positive, leads to Excel, whose result then
      // stands alone.
      return word_result == 0 ? 0 : routes.print_with_excel(source);
    }
    case kWpsFile:
      return routes.print_with_wps(source);
    case kEtFile:
      return routes.print_with_et(source);
    case kBmpFile:
    case kGifFile:
    case kJpegFile:
    case kTiffFile:
    case kPngFile:
      return routes.image_to_pdf(source, destination, type);
    case kPdfFile:
      return routes.resave_pdf_with_producer(source, destination);
    case kNoFileType:
      break;
  }
  return 0;
}

// A positive result that stands for COM's failure.
int ComFailureResult(HRESULT failure) {
  if (const DWORD error = GetLastError()) return static_cast<int>(error);
  // Keeping the low 16 bits drops the sign bit that would make the result negative: 0x8007000E
  // gives 14.
  const int code = static_cast<int>(failure & 0xFFFF);
  return code != 0 ? code : kUnexpectedFailure;
}

}  // namespace

RouteEntryPoints& ConversionRoutes() {
  // Filled by position, in the order of RouteEntryPoints' fields; most entries share one
  // signature, so two swapped ones would still compile.
  static RouteEntryPoints routes = {
      PrintWithWord, PrintWithExcel, PrintWithPowerPoint, PrintWithVisio, PrintWithProject,
      PrintWithWps,  PrintWithEt,    ShellPrint,          ImageToPdf,     ResavePdfWithProducer,
  };
  return routes;
}

int DispatchByType(LPCWSTR source, LPCWSTR destination, FileTypeCode type) {
  const HRESULT initialised = CoInitialize(nullptr);
  // A failed initialisation is not balanced by CoUninitialize.
  if (FAILED(initialised)) return ComFailureResult(initialised);
  const int result = RunRoute(ConversionRoutes(), source, destination, type);
  // S_FALSE, for a thread that was initialised already, passes the FAILED test too and needs this
  // balancing call as much as S_OK.
  CoUninitialize();
  return result;
}
