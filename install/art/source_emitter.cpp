/*
 * Turns a list of pictures into a generated header and source. WriteSetSources draws and encodes
 * each picture in turn and collects both texts in memory, with WriteLiteral spelling out the
 * bytes. Only after the last picture does WriteFile put the header, then the source, on disk.
 */
#include "install/art/source_emitter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "install/art/bmp_encoding.h"

namespace kq_art {
namespace {

constexpr size_t kBytesPerLine = 32;

// Octal escapes of three digits each, so that no byte runs into the next.
void WriteLiteral(std::ostream& out, const std::string& bytes) {
  // Adjacent literals join into one array, so the line breaks add no bytes: 70 bytes give lines of
  // 32, 32 and 6.
  for (size_t start = 0; start < bytes.size(); start += kBytesPerLine) {
    out << "    \"";
    for (size_t i = start; i < bytes.size() && i < start + kBytesPerLine; ++i) {
      char escape[5];
      // The cast keeps a byte of 0x80 or more from sign-extending into a longer number; 0xFF gives
      // \377, whose four characters and NUL just fill the array.
      std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(bytes[i]));
      out << escape;
    }
    out << "\"\n";
  }
}

// Writes beside the file and renames, so that a build never sees half a file.
bool WriteFile(const std::string& path, const std::string& text, std::string* error) {
  const std::string partial = path + ".partial";
  {
    // The inner block closes this stream before the rename below; binary mode keeps the line ends
    // as written.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      *error = "cannot write " + partial;
      return false;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    *error = "cannot rename " + partial + " to " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteSetSources(const std::string& set, const std::vector<PictureSpec>& pictures,
                     const std::string& folder, std::string* error) {
  const std::string base = set + "_pictures";
  std::ostringstream header;
  header << "// The pictures of " << set << ", drawn at build time by kq-art (install/art/).\n"
         << "#pragma once\n\n#include \"install/art/art_picture.h\"\n\nnamespace kq_art {\n\n";
  std::ostringstream source;
  // The source includes its own header because a const at namespace scope is internal to its file
  // unless an extern declaration comes first.
  source << "#include \"" << base << ".h\"\n\nnamespace kq_art {\n";
  for (const PictureSpec& picture : pictures) {
    const Canvas canvas = picture.draw();
    const bool icon = picture.form == PictureSpec::kIcon;
    const std::string bytes = icon ? EncodeAlphaBmp(canvas) : EncodeOpaqueBmp(canvas);
    header << "// " << canvas.width() << " x " << canvas.height()
           << (icon ? ", a BMP file with an alpha channel.\n" : ", a 24-bit BMP file.\n")
           << "extern const ArtPicture " << picture.constant << ";\n";
    source << "\nnamespace {\nconst char " << picture.constant << "Bytes[] =\n";
    WriteLiteral(source, bytes);
    // The minus 1 leaves out the NUL that ends every string literal.
    source << "    ;\n}  // namespace\nconst ArtPicture " << picture.constant << " = {{"
           << picture.constant << "Bytes, sizeof " << picture.constant << "Bytes - 1}, "
           << canvas.width() << ", " << canvas.height() << "};\n";
  }
  header << "\n}  // namespace kq_art\n";
  source << "\n}  // namespace kq_art\n";
  return WriteFile(folder + "/" + base + ".h", header.str(), error) &&
         WriteFile(folder + "/" + base + ".cpp", source.str(), error);
}

}  // namespace kq_art
