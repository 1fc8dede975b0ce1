/*
 * Has three independent writers (Python's PIL, ImageMagick's convert and gifbuild) produce GIF
 * files, and hands them out as named blocks of bytes. IndependentGifFiles calls MakeFiles on first
 * use, which gets a directory through MadeOnce with WriteFiles as its maker, then reads the files
 * back. The programs are run from fixed paths under /usr/bin.
 */
#include "tests/codec/gif_fixtures.h"

#include "tests/codec/oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/made_once.h"

namespace kqtest {

namespace {

// The first image uses 16 colours, 48 palette values, to match its pixels modulo 16. The
// animation's frames have different palettes, and their nonzero area shrinks: columns 3 to 18,
// then 14, then 10. Index 3 is transparent and does occur: in frame 0, x = 3 and y = 2 give 3 // 2
// + 2 = 3.
constexpr char kPilScript[] = R"(
import sys
from PIL import Image
out = sys.argv[1]
w, h = 23, 17
im = Image.new('P', (w, h))
im.putpalette([(i * 37) % 256 for i in range(48)])
im.putdata([(x * 3 + y * 5) % 16 for y in range(h) for x in range(w)])
im.save(out + '/pil-interlaced.gif', interlace=True)
frames = []
for k in range(3):
    f = Image.new('P', (w, h))
    f.putpalette([(i * (k + 3) * 11) % 256 for i in range(768)])
    f.putdata([((x // (k + 2)) + y + k) % 7 if 3 <= x < 19 - k * 4 and 2 + k <= y < 14 else 0
               for y in range(h) for x in range(w)])
    frames.append(f)
frames[0].save(out + '/pil-animated.gif', save_all=True, append_images=frames[1:],
               duration=[100, 250, 40], disposal=[0, 2, 1], transparency=3, loop=0,
               optimize=False)
)";

// Application, comment and plain-text blocks around two frames.
constexpr char kGifbuildSpec[] = R"(screen width 8
screen height 4
screen colors 4
screen background 1
pixel aspect byte 0
screen map
	rgb 000 000 000 is a
	rgb 255 000 000 is b
	rgb 000 255 000 is c
	rgb 000 000 255 is d
end
netscape loop 0
comment
a comment
end
plaintext
\x00\x00\x00\x00\x08\x00\x08\x00\x08\x08\x01\x00
Hello
end
extension ff
ABCDEFGH1.0
data
end
graphics control
	disposal mode 3
	user input flag on
	delay 7
	transparent index 2
end
image
image left 2
image top 1
image bits 5 by 3
abcda
bbbbb
cdcdc
comment
between frames
end
image
image interlaced
image bits 8 by 4
abcdabcd
dcbadcba
aaaabbbb
ccccdddd
)";

// Runs the independent writers into `dir`; they throw when one fails.
bool WriteFiles(const std::string& dir) {
  const auto in = [&](const char* name) { return dir + "/" + name; };
  // With -c, the argument after the script is sys.argv[1], the output directory.
  Run("/usr/bin/python3", {"-c", kPilScript, dir});
  const std::string convert = "/usr/bin/convert";
  Run(convert, {"-size", "31x21", "gradient:red-blue", "-colors", "20", "-interlace", "GIF",
                in("im-interlaced.gif")});
  // A 30x20 white canvas, then two smaller frames placed by -repage. Both stay inside it: the last
  // reaches 20 + 7 = 27 across and 8 + 9 = 17 down.
  Run(convert, {"-dispose", "Background",
                "-delay",   "20",
                "-size",    "30x20",
                "xc:white", "(",
                "-size",    "10x6",
                "xc:red",   "-repage",
                "+4+3",     ")",
                "(",        "-size",
                "7x9",      "gradient:green-yellow",
                "-colors",  "5",
                "-repage",  "+20+8",
                ")",        "-loop",
                "0",        in("im-animated.gif")});
  // Copying up to the first NUL takes the whole text: in a raw string, \x00 is four plain
  // characters, left for gifbuild to interpret.
  const std::string spec = kGifbuildSpec;
  // gifbuild takes the text as its input and returns the GIF as output, so the file is written
  // here.
  const Bytes blocks = Run("/usr/bin/gifbuild", {}, Bytes(spec.begin(), spec.end()));
  WriteFileBytes(in("gifbuild.gif"), std::string(blocks.begin(), blocks.end()));
  return true;
}

std::vector<NamedFile> MakeFiles() {
  const std::string dir = MadeOnce("gif-writers", "", WriteFiles);
  std::vector<NamedFile> files;
  // Pairs of the name shown to tests and the file in the directory. A file added here must also be
  // written by WriteFiles.
  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"pil-interlaced.gif", "pil-interlaced.gif"},
           {"pil-animated.gif", "pil-animated.gif"},
           {"im-interlaced.gif", "im-interlaced.gif"},
           {"im-animated.gif", "im-animated.gif"},
           {"gifbuild blocks", "gifbuild.gif"}}) {
    const std::string bytes = ReadFileBytes(dir + "/" + file);
    files.push_back({name, Bytes(bytes.begin(), bytes.end())});
  }
  return files;
}

}  // namespace

const std::vector<NamedFile>& IndependentGifFiles() {
  // Built on the first call and kept, so the reference stays valid for later callers. If MakeFiles
  // throws, the next call tries again.
  static const std::vector<NamedFile> files = MakeFiles();
  return files;
}

}  // namespace kqtest
