// The routes that are not built yet: each refuses its file with kBadInput
// and does nothing else. The image route comes with the graphics engine and
// the page model.
#include "app/route_results.h"
#include "app/routes.h"

int ImageToPdf(LPCWSTR, LPCWSTR, FileTypeCode) { return kBadInput; }
