// Results of the routes that write the PDF file themselves, through the
// library, rather than through the printer.
#pragma once

constexpr int kImageNotConverted = -11;  // also an image code the route does not take
constexpr int kDestinationNotWritten = -12;
constexpr int kExceptionCaught = -13;
constexpr int kPdfOpenFailed = -21;
