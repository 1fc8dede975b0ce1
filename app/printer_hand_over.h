// Hands a conversion over to the virtual printer: it becomes the default
// printer, which the Office applications and the shell print to, for the
// time of one conversion, and "Batch" tells its driver that one runs.
#pragma once

// Saves the current default printer and makes the product's printer the
// default, trying until the default reads back; 0, or kPrinterSwitchTimedOut
// (Batch then unwritten) after 1,000,000 ms. Without the product's printer
// the default stays as it is. Then writes Batch 1.
int SwitchToVirtualPrinter();

// Makes the saved printer the default again and writes Batch 0 for the
// current user and for the machine alike. Always 0.
int RestoreDefaultPrinter();
