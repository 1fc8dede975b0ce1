// Every kind of PDF object, for code that builds or walks object trees.
#pragma once

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_scalars.h"
#include "pdf/core/pdf_stream.h"
