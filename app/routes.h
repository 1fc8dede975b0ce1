// The routes that convert one file, each returning a conversion result
// (route_results.h; the routes add their own negative codes).
#pragma once

#include "app/file_type.h"
#include "platform/core/windows_types.h"

// Print the source to the default printer through the Office application,
// or through the shell's "Print" verb.
int PrintWithWord(LPCWSTR source);
int PrintWithExcel(LPCWSTR source);
int PrintWithPowerPoint(LPCWSTR source);
int PrintWithVisio(LPCWSTR source);
int PrintWithProject(LPCWSTR source);
int PrintWithWps(LPCWSTR source);
int PrintWithEt(LPCWSTR source);
int ShellPrint(LPCWSTR source);

// Write the destination PDF from an image (one page per image or TIFF
// frame), or from a PDF file with the product as its Producer.
int ImageToPdf(LPCWSTR source, LPCWSTR destination, FileTypeCode type);
int ResavePdfWithProducer(LPCWSTR source, LPCWSTR destination);
