// Times FlateModule::FlateOrLzwDecode on one zlib stream, with no size
// estimate. Built by bench/flate.sh.
//   flate_bench make FILE     writes a highly compressible zlib stream
//   flate_bench inflate FILE  inflates it and prints "SECONDS BYTES TOUCH",
//                             TOUCH the seconds that merely writing a fresh
//                             block of the output's size takes (page faults)
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "codec/flate_module.h"

namespace {

constexpr size_t kOutputSize = size_t(256) << 20;

int Make(const char* path) {
  std::vector<uint8_t> data(kOutputSize);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t("scanline "[i % 9] + (i >> 20) % 4);
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, data.data(), uLong(data.size()), 6) != Z_OK) return 1;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()), long(size));
  return 0;
}

int Inflate(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> packed((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
  FlateModule flate;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  const auto start = std::chrono::steady_clock::now();
  const int32_t consumed = flate.FlateOrLzwDecode(false, packed.data(), uint32_t(packed.size()), 1,
                                                  0, 1, 8, 1, 0, &out, &out_size);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  MemFree(out);
  if (consumed != int32_t(packed.size())) return 1;

  const auto touch_start = std::chrono::steady_clock::now();
  auto* fresh = static_cast<uint8_t*>(MemAlloc(out_size));
  if (!fresh) return 1;
  std::memset(fresh, 1, out_size);
  const std::chrono::duration<double> touch = std::chrono::steady_clock::now() - touch_start;
  const volatile uint8_t keep = fresh[out_size / 2];
  (void)keep;
  MemFree(fresh);
  std::printf("%.3f %u %.3f\n", elapsed.count(), out_size, touch.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return Make(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "inflate") == 0) return Inflate(argv[2]);
  std::fprintf(stderr, "usage: flate_bench make|inflate FILE\n");
  return 2;
}
