// The registry values through which the virtual printer's driver learns how
// and where to write the PDF. The converter writes them under the current
// user's key and falls back to the machine's key when that cannot be opened.
#pragma once

#include "platform/core/windows_types.h"
#include "platform/registry/registry.h"

inline constexpr WCHAR kProductKey[] = u"Software\\Kovra Software\\Quillet";
inline constexpr WCHAR kBatchValue[] = u"Batch";          // 1 while a conversion runs
inline constexpr WCHAR kFontEmbedValue[] = u"FontEmbed";  // 2: embed fonts
inline constexpr WCHAR kDestNameValue[] = u"DestName";    // the destination's file name
inline constexpr WCHAR kFolderValue[] = u"Folder";        // its folder, without a final separator

// Writes one value under `root`\`subkey`. `data` points to a DWORD for
// REG_DWORD and REG_DWORD_BIG_ENDIAN and to a NUL-ended wide string for the
// other types, stored with its NUL; REG_BINARY and REG_MULTI_SZ write
// nothing. 1 when the key could be opened or created, else 0.
int WriteRegValue(HKEY root, LPCWSTR subkey, LPCWSTR name, const void* data, DWORD type);

// Writes under the current user's product key, or, only when that key
// cannot be opened, under the machine's.
void WriteProductValue(LPCWSTR name, const void* data, DWORD type);

// "Folder" and "FontEmbed" (2 when `embed` is non-zero, else 0). Both answer 0.
int SetFolderValue(LPCWSTR folder);
int SetFontEmbedValue(int embed);
