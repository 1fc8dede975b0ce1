// Runs the route of a file type inside COM's initialisation.
#pragma once

#include "app/file_type.h"
#include "platform/core/windows_types.h"

// Every route is called through this table, so that a test can put its own
// entry points in and watch what a route sees while it runs.
struct RouteEntryPoints {
  int (*print_with_word)(LPCWSTR source);
  int (*print_with_excel)(LPCWSTR source);
  int (*print_with_power_point)(LPCWSTR source);
  int (*print_with_visio)(LPCWSTR source);
  int (*print_with_project)(LPCWSTR source);
  int (*print_with_wps)(LPCWSTR source);
  int (*print_with_et)(LPCWSTR source);
  int (*shell_print)(LPCWSTR source);
  int (*image_to_pdf)(LPCWSTR source, LPCWSTR destination, FileTypeCode type);
  int (*resave_pdf_with_producer)(LPCWSTR source, LPCWSTR destination);
};

// The table in use; it starts with the converter's own routes.
RouteEntryPoints& ConversionRoutes();

// The route's result. Text files give 0 whatever the shell answers, as its
// print verb reports nothing useful; an HTML file goes to Excel only when
// Word fails. When COM cannot be initialised, the result is the last error,
// or the failure's own code when there is none, so that it never reads as
// success; a type without a route gives 0.
int DispatchByType(LPCWSTR source, LPCWSTR destination, FileTypeCode type);
