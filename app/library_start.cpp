#include "app/library_start.h"

#include "platform/named_mutex.h"

namespace {

HANDLE com_init_mutex = nullptr;
HANDLE powerpoint_mutex = nullptr;
HANDLE conversion_mutex = nullptr;

HANDLE CreateUnownedMutex(LPCWSTR name) { return CreateMutexW(nullptr, FALSE, name); }

void CloseMutex(HANDLE* mutex) {
  if (*mutex) CloseHandle(*mutex);
  *mutex = nullptr;
}

}  // namespace

int StartLibrary() {
  com_init_mutex = CreateUnownedMutex(u"KVBC_COM_INIT");
  if (!com_init_mutex) return 0;
  powerpoint_mutex = CreateUnownedMutex(u"KVBC_PPT_SINGLE");
  if (!powerpoint_mutex) {
    CloseMutex(&com_init_mutex);
    return 0;
  }
  conversion_mutex = CreateUnownedMutex(u"KVBC_SC_MUTEX");
  if (!conversion_mutex) {
    CloseMutex(&powerpoint_mutex);
    CloseMutex(&com_init_mutex);
    return 0;
  }
  // The codec, graphics and PDF module managers start here once the routes
  // that use them are built.
  return 1;
}

int StopLibrary() {
  CloseMutex(&conversion_mutex);
  CloseMutex(&powerpoint_mutex);
  CloseMutex(&com_init_mutex);
  return 1;
}

HANDLE ConversionMutex() { return conversion_mutex; }
