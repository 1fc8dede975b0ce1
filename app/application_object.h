// Creating an Office application's object by its ProgID.
#pragma once

#include "platform/com/com.h"

// Looks the class up (CLSIDFromProgID, or CLSIDFromString for text that
// begins with "{"), creates the object for IUnknown in every class context,
// puts it into its running state (a local server's object must run before it
// answers) and only then asks it for `iid`. The first failure's result, with
// `*object` null.
HRESULT CreateApplicationObject(LPCOLESTR prog_id, REFIID iid, void** object);

// As CreateApplicationObject, for a ProgID in the ANSI code page; a ProgID
// that does not convert gives HRESULT_FROM_WIN32 of the last error.
HRESULT CreateApplicationObjectA(LPCSTR prog_id, REFIID iid, void** object);
