// The password padding and RC4 of the Standard security handler in Python:
// the start of the test programs that write or read encrypted files on
// their own, independent of the library.
#pragma once

namespace kqtest {

inline constexpr char kPythonPdfRc4[] = R"PY(
PAD = bytes.fromhex('28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A')

def rc4(key, data):
    box = list(range(256))
    j = 0
    for i in range(256):
        j = (j + box[i] + key[i % len(key)]) & 255
        box[i], box[j] = box[j], box[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) & 255
        j = (j + box[i]) & 255
        box[i], box[j] = box[j], box[i]
        out.append(byte ^ box[(box[i] + box[j]) & 255])
    return bytes(out)
)PY";

}  // namespace kqtest
