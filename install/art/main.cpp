// kq-art SET FOLDER: draws the pictures of a program ("uninstall",
// "setup") and writes them as C++ resource data into FOLDER. The build
// runs it; the same program always writes the same bytes.
#include <cstdio>
#include <string>

#include "install/art/picture_sets.h"
#include "install/art/source_emitter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kq-art uninstall|setup FOLDER\n");
    return 2;
  }
  const std::vector<kq_art::PictureSpec> pictures = kq_art::PicturesOfSet(argv[1]);
  if (pictures.empty()) {
    std::fprintf(stderr, "kq-art: no pictures for '%s'\n", argv[1]);
    return 2;
  }
  std::string error;
  if (!kq_art::WriteSetSources(argv[1], pictures, argv[2], &error)) {
    std::fprintf(stderr, "kq-art: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
