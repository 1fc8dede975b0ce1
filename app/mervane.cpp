// Mervane: converts one file, chosen by the user, into a PDF file.
#include "app/batch_app.h"

BatchApp theApp;
