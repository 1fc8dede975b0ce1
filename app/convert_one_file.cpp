#include "app/convert_one_file.h"

#include <cstring>

#include "app/convert_file.h"
#include "app/library_start.h"
#include "app/printer_hand_over.h"
#include "app/route_results.h"

int ConvertOneFile(LPCSTR source, LPCSTR destination) {
  if (strnlen(source, kPathBufferLength) == kPathBufferLength ||
      strnlen(destination, kPathBufferLength) == kPathBufferLength) {
    return kBadInput;
  }
  // Each step runs whatever the one before it gave: the route reports what
  // went wrong, and the printer and Batch are put back in any case.
  StartLibrary();
  SwitchToVirtualPrinter();
  const int result = ConvertFileA(source, destination, 1);
  RestoreDefaultPrinter();
  StopLibrary();
  return result;
}
