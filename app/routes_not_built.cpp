// The routes that are not built yet: each refuses its file with kBadInput
// and does nothing else. The Office and shell routes come with Office
// automation, the PDF route with the PDF file writer and the image route with
// the graphics engine and the page model.
#include "app/route_results.h"
#include "app/routes.h"

int PrintWithWord(LPCWSTR) { return kBadInput; }
int PrintWithExcel(LPCWSTR) { return kBadInput; }
int PrintWithPowerPoint(LPCWSTR) { return kBadInput; }
int PrintWithVisio(LPCWSTR) { return kBadInput; }
int PrintWithProject(LPCWSTR) { return kBadInput; }
int PrintWithWps(LPCWSTR) { return kBadInput; }
int PrintWithEt(LPCWSTR) { return kBadInput; }
int ShellPrint(LPCWSTR) { return kBadInput; }
int ImageToPdf(LPCWSTR, LPCWSTR, FileTypeCode) { return kBadInput; }
int ResavePdfWithProducer(LPCWSTR, LPCWSTR) { return kBadInput; }
