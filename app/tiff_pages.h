// The pages of a TIFF file, one per frame in frame order, each written out as
// soon as it is made.
#pragma once

#include "platform/core/windows_types.h"

class PageWriter;

// 0; -11 when the file or any frame does not convert; -12 when the file
// being written does not take a page.
int AddTiffPages(PageWriter* pages, LPCWSTR source);
