// The imaging library's stand-in: formats told from content, pixel formats
// and palettes, locks, statuses for bad input, the module's exports and the
// settings that break it.
#include "platform/gdiplus/gdiplus.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_exports.h"
#include "platform/imaging/image_layout.h"
#include "platform/machine/settings_table.h"
#include "platform/text/wide_text.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/own_machine_root.h"
#include "tests/support/temp_dir.h"

namespace {

// The tests call the imaging library's flat functions the way a program would: open a file as a
// bitmap, ask for its size, pixel format and palette, lock its pixels, unlock and dispose.
// Start-up comes first in SetUp, and a fatal failure there keeps the test body from running.
// Inputs are shared fixture images or altered copies of their bytes, written to a temporary folder
// that belongs to the one test. Two further tests go through the module loader and the settings
// instead, to check which entries can be found and which can be made to fail.
class GdiplusStandIn : public OwnMachineRootTest {
 protected:
  void SetUp() override {
    OwnMachineRootTest::SetUp();
    ULONG_PTR token = 0;
    // Version 1, no debug callback, and neither the background thread nor external codecs
    // suppressed. Because the thread is not suppressed, the output argument of GdiplusStartup may
    // be null.
    const GdiplusStartupInput input = {1, nullptr, FALSE, FALSE};
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), GpStatus::Ok);
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.Join(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned. Writing to a name again replaces the old
    // content, which the loops below rely on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Status of opening the file; the image is disposed of.
  static GpStatus OpenStatus(const std::string& path) {
    // Starts as null so that a failed open that sets nothing leaves nothing to dispose of.
    GpBitmap* bitmap = nullptr;
    const GpStatus status = GdipCreateBitmapFromFileICM(Wide(path).c_str(), &bitmap);
    if (bitmap) GdipDisposeImage(bitmap);
    return status;
  }

  // The path must be valid UTF-8, since the result is dereferenced at once. Callers take c_str()
  // of the returned temporary, which lives just until the end of the full call expression.
  static std::u16string Wide(const std::string& path) { return *kq::WideFromUtf8(path); }

  kqtest::TempDir folder_;
};

// The locked B, G, R rows as opaque B, G, R, A pixels.
std::string BgraOf24BitLock(const BitmapData& lock) {
  std::string bgra;
  for (UINT y = 0; y < lock.Height; ++y) {
    // Rows are Stride bytes apart, not 3 * Width: a row of 5 pixels holds 15 bytes but takes 16
    // with padding to a multiple of four.
    const auto* row = static_cast<const char*>(lock.Scan0) + static_cast<size_t>(lock.Stride) * y;
    for (UINT x = 0; x < lock.Width; ++x) bgra += {row[3 * x], row[3 * x + 1], row[3 * x + 2], '\xFF'};
  }
  return bgra;
}

// Works on its own copy and sets bytes 3, 7, 11 and so on. A 24-bit lock carries no alpha, so the
// expected pixels must lose theirs before the two can be compared.
std::string Opaque(std::string bgra) {
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = '\xFF';
  return bgra;
}

TEST_F(GdiplusStandIn, ReportsFormatAndPaletteAndLocksEveryFixtureAs24Bits) {
  for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
    SCOPED_TRACE(fixture.name);
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFileICM(Wide(fixture.path).c_str(), &bitmap), GpStatus::Ok);
    UINT width = 0, height = 0;
    PixelFormat format = 0;
    ASSERT_EQ(GdipGetImageWidth(bitmap, &width), GpStatus::Ok);
    ASSERT_EQ(GdipGetImageHeight(bitmap, &height), GpStatus::Ok);
    ASSERT_EQ(GdipGetImagePixelFormat(bitmap, &format), GpStatus::Ok);
    EXPECT_EQ(width, static_cast<UINT>(fixture.width));
    EXPECT_EQ(height, static_cast<UINT>(fixture.height));
    EXPECT_EQ(static_cast<uint32_t>(format), fixture.pixel_format);

    // The size is in bytes and is used for the buffer as it comes. Count is then read for every
    // fixture, so the size has to cover the ColorPalette header even where there are no colours.
    INT palette_size = 0;
    ASSERT_EQ(GdipGetImagePaletteSize(bitmap, &palette_size), GpStatus::Ok);
    std::vector<uint8_t> palette_bytes(static_cast<size_t>(palette_size));
    auto* palette = reinterpret_cast<ColorPalette*>(palette_bytes.data());
    ASSERT_EQ(GdipGetImagePalette(bitmap, palette, palette_size), GpStatus::Ok);
    EXPECT_EQ(palette->Count, static_cast<UINT>(fixture.palette_count));

    // Colour taken through any format: alpha aside, the same pixels.
    BitmapData lock = {};
    // A null rectangle asks for the whole image. Without the user buffer flag the library supplies
    // Scan0 and Stride, so the pixels are compared before the unlock ends the loan.
    ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &lock),
              GpStatus::Ok);
    EXPECT_EQ(lock.PixelFormat, PixelFormat24bppRGB);
    EXPECT_EQ(lock.Stride % 4, 0);
    // Fixtures marked kNear may be off by up to 12 in a channel; the others must match exactly.
    const int tolerance = fixture.check == kqtest::ImageFixture::Check::kNear ? 12 : 0;
    EXPECT_LE(kqtest::LargestChannelDifference(BgraOf24BitLock(lock), Opaque(fixture.bgra)),
              tolerance);
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &lock), GpStatus::Ok);
    EXPECT_EQ(GdipDisposeImage(bitmap), GpStatus::Ok);
  }
}

TEST_F(GdiplusStandIn, TellsTheFormatFromTheContentNotTheName) {
  const std::string png = kqtest::ReadFileBytes(kqtest::SharedImageFixture("png-rgb").path);
  EXPECT_EQ(OpenStatus(WriteFile("really-a-png.bmp", png)), GpStatus::Ok);
  EXPECT_EQ(OpenStatus(WriteFile("text.png", "just some text, no image")),
            GpStatus::UnknownImageFormat);
  // An empty file exists but matches no format, so its status differs from that of a file that is
  // not there.
  EXPECT_EQ(OpenStatus(WriteFile("empty.gif", "")), GpStatus::UnknownImageFormat);
  EXPECT_EQ(OpenStatus(folder_.Join("missing.png")), GpStatus::FileNotFound);
}

// A file whose header claims 100000 × 100000 pixels, for each format.
std::string HugeImage(const std::string& kind) {
  if (kind == "bmp") {
    std::string bytes = kqtest::ReadFileBytes(kqtest::SharedImageFixture("bmp-24").path);
    const uint32_t side = 100000;
    // A BMP keeps its width at byte 18 and its height at byte 22, each as four little-endian
    // bytes, so the integer's own bytes can be copied on a little-endian host.
    std::memcpy(&bytes[18], &side, 4);
    std::memcpy(&bytes[22], &side, 4);
    return bytes;
  }
  if (kind == "gif") {
    std::string bytes = kqtest::ReadFileBytes(kqtest::SharedImageFixture("gif-16").path);
    bytes[6] = bytes[8] = '\xFF';  // 65535 × 65535 is the most a GIF can say
    bytes[7] = bytes[9] = '\xFF';
    return bytes;
  }
  // Any kind not handled above and other than "png" is treated as a JPEG.
  const std::string fixture = kind == "png" ? "png-rgb" : "jpeg-rgb";
  std::string bytes = kqtest::ReadFileBytes(kqtest::SharedImageFixture(fixture).path);
  if (kind == "png") {
    // IHDR's width and height, and its checksum made to fit again.
    const char side[4] = {0, 1, static_cast<char>(0x86), static_cast<char>(0xA0)};
    // PNG numbers are big-endian: 00 01 86 A0 is 65536 + 34464 = 100000. The width starts at byte
    // 16, after the 8-byte signature, the chunk's 4-byte length and its 4-byte type.
    std::memcpy(&bytes[16], side, 4);
    std::memcpy(&bytes[20], side, 4);
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and so
    // is stored at 12 + 17 = 29, highest byte first. With a stale checksum the file could be
    // refused as damaged before its size mattered.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(&bytes[12]), 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
  }
  // 65000 × 65000: within what a JPEG header may say.
  const size_t frame = bytes.find("\xFF\xC0");
  // After the two marker bytes come a 2-byte length and 1 byte of precision, which puts the height
  // at +5 and the width at +7. Both are big-endian, and 0xFDE8 is 65000.
  bytes[frame + 5] = bytes[frame + 7] = '\xFD';
  bytes[frame + 6] = bytes[frame + 8] = '\xE8';
  return bytes;
}

TEST_F(GdiplusStandIn, BadInputGetsAStatusBeforeAnyLargeAllocation) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<GpStatus> statuses;  // what may come
  };
  const std::string bmp = kqtest::ReadFileBytes(kqtest::SharedImageFixture("bmp-24").path);
  // The 20 bytes of the first case keep the BMP signature but end inside the width field at bytes
  // 18 to 21. The format is therefore recognised and the status is InvalidParameter, not
  // UnknownImageFormat.
  std::vector<Case> cases = {
      {"bmp truncated header", bmp.substr(0, 20), {GpStatus::InvalidParameter}},
      {"bmp huge", HugeImage("bmp"), {GpStatus::OutOfMemory}},
      {"gif huge", HugeImage("gif"), {GpStatus::OutOfMemory}},
      {"jpeg huge", HugeImage("jpeg"), {GpStatus::OutOfMemory}},
      {"png huge", HugeImage("png"), {GpStatus::OutOfMemory}},
  };
  // Created after the cases are built, so that preparing the inputs comes before the watch and
  // opening them falls within it.
  kqtest::LargestRequestWatcher requests;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name has no extension and is the same for each case, so it gives no hint of the format.
    const GpStatus status = OpenStatus(WriteFile("bad", c.bytes));
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
        << static_cast<int>(status);
  }
  EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
}

// Opening succeeds on the shortened files, so damage to the pixels first shows when they are
// locked. The failed lock must not count as a lock, and the bitmap must still accept a dispose.
TEST_F(GdiplusStandIn, DamagedPixelsFailTheLockAndLeaveTheImageUsable) {
  const std::string png = kqtest::ReadFileBytes(kqtest::SharedImageFixture("png-rgb").path);
  const std::string jpeg = kqtest::ReadFileBytes(kqtest::SharedImageFixture("jpeg-rgb").path);
  const std::string gif = kqtest::ReadFileBytes(kqtest::SharedImageFixture("gif-16").path);
  const std::string bmp = kqtest::ReadFileBytes(kqtest::SharedImageFixture("bmp-rle8").path);
  for (const std::string& bytes : {png, gif, bmp}) {
    // Headers whole, pixels cut short.
    const std::string path = WriteFile("truncated", bytes.substr(0, bytes.size() - 20));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFileICM(Wide(path).c_str(), &bitmap), GpStatus::Ok);
    BitmapData lock = {};
    PixelFormat format = 0;
    GdipGetImagePixelFormat(bitmap, &format);
    EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, format, &lock),
              GpStatus::InvalidParameter);
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &lock), GpStatus::WrongState) << "nothing locked";
    EXPECT_EQ(GdipDisposeImage(bitmap), GpStatus::Ok);
  }
  // A JPEG is read as a file reader of libjpeg reads it: to its last byte,
  // with an end-of-image marker after it.
  const std::string path = WriteFile("truncated", jpeg.substr(0, jpeg.size() - 20));
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromFileICM(Wide(path).c_str(), &bitmap), GpStatus::Ok);
  BitmapData lock = {};
  EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &lock),
            GpStatus::Ok);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &lock), GpStatus::Ok);
  EXPECT_EQ(GdipDisposeImage(bitmap), GpStatus::Ok);
}

TEST_F(GdiplusStandIn, LocksTheWholeImageOnceInItsOwnFormatOr24Bits) {
  const kqtest::ImageFixture& fixture = kqtest::SharedImageFixture("png-p4");
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromFileICM(Wide(fixture.path).c_str(), &bitmap), GpStatus::Ok);
  BitmapData lock = {};
  // Three refusals follow: a part of the image, a format that is neither its own nor 24 bits, and
  // a lock for writing. None may leave the bitmap locked, or the good lock further down would get
  // WrongState.
  const GpRect part = {0, 0, 2, 2};
  EXPECT_EQ(GdipBitmapLockBits(bitmap, &part, ImageLockModeRead, PixelFormat8bppIndexed, &lock),
            GpStatus::InvalidParameter);
  EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &lock),
            GpStatus::InvalidParameter);
  EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeWrite, PixelFormat8bppIndexed, &lock),
            GpStatus::NotImplemented);

  // The caller's buffer: too narrow a stride is refused, a wide one used.
  std::vector<uint8_t> rows(static_cast<size_t>(32) * fixture.height, 0xEE);
  // With the user buffer flag, Scan0 and Stride are inputs and must be set before the call. Only
  // Stride is set again after the refusal, so a refused lock has to leave Scan0 alone.
  lock.Scan0 = rows.data();
  lock.Stride = 8;
  const GpRect whole = {0, 0, fixture.width, fixture.height};
  const UINT user_buffer = ImageLockModeRead | ImageLockModeUserInputBuf;
  EXPECT_EQ(GdipBitmapLockBits(bitmap, &whole, user_buffer, PixelFormat8bppIndexed, &lock),
            GpStatus::InvalidParameter);
  // The fixture's rows are wider than 8 bytes and leave byte 31 free. The image has 16 colours, so
  // the 0xEE filling cannot be mistaken for a pixel's index.
  lock.Stride = 32;
  ASSERT_EQ(GdipBitmapLockBits(bitmap, &whole, user_buffer, PixelFormat8bppIndexed, &lock),
            GpStatus::Ok);
  EXPECT_EQ(lock.Scan0, rows.data());
  EXPECT_EQ(rows[31], 0xEE) << "bytes past the row stay as they were";
  // A bitmap takes one lock at a time, even when both are for reading; the refused one must not
  // disturb the first, which is unlocked next.
  BitmapData second = {};
  EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat8bppIndexed,
                               &second),
            GpStatus::WrongState);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &lock), GpStatus::Ok);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &lock), GpStatus::WrongState);

  INT size = 0;
  ASSERT_EQ(GdipGetImagePaletteSize(bitmap, &size), GpStatus::Ok);
  // ColorPalette already contains one entry, so 16 colours need 15 more: 12 + 15 * 4 = 72 bytes.
  EXPECT_EQ(size, static_cast<INT>(sizeof(ColorPalette) + 15 * sizeof(ARGB)));
  // Four bytes short is one colour short; the call must refuse rather than fill in part of the
  // palette.
  std::vector<uint8_t> short_buffer(static_cast<size_t>(size) - 4);
  EXPECT_EQ(GdipGetImagePalette(bitmap, reinterpret_cast<ColorPalette*>(short_buffer.data()),
                                size - 4),
            GpStatus::InvalidParameter);
  EXPECT_EQ(GdipDisposeImage(bitmap), GpStatus::Ok);
}

TEST_F(GdiplusStandIn, ModuleExportsEveryEntryAndTheRestAreNotImplemented) {
  const HMODULE module = LoadLibraryA("GDIPLUS.DLL");
  ASSERT_NE(module, nullptr);
  size_t implemented = 0;
  for (const kq::ModuleExport& entry : kq::kGdiplusExports) {
    SCOPED_TRACE(entry.name);
    const FARPROC found = GetProcAddress(module, entry.name);
    ASSERT_NE(found, nullptr);
    // Entries without an implementation share this one function, so comparing addresses tells them
    // apart. It is called without arguments, whatever the entry's real parameters are.
    const auto not_implemented = kq::AsExport(&GdipNotImplemented);
    if (found == not_implemented) {
      const auto call = kq::ExportAs<GpStatus (*)()>(found);
      EXPECT_EQ(call(), GpStatus::NotImplemented);
    } else {
      ++implemented;
    }
  }
  // An exact count: giving another entry an implementation, or taking one away, means changing
  // this number.
  EXPECT_EQ(implemented, 11u);
  FreeLibrary(module);
}

TEST_F(GdiplusStandIn, SettingsHideTheModuleOrForceAFailure) {
  WriteSettings("hidden-modules = gdiplus.dll\n");
  EXPECT_EQ(LoadLibraryA("GDIPLUS.DLL"), nullptr);
  // A module name alone hides the module, while a name after "!" hides one export and leaves the
  // module loadable. The next load also leaves out the extension.
  WriteSettings("hidden-modules = gdiplus.dll!GdipBitmapLockBits\n");
  const HMODULE module = LoadLibraryA("gdiplus");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "GdipBitmapLockBits"), nullptr);
  EXPECT_NE(GetProcAddress(module, "GdipDisposeImage"), nullptr);
  FreeLibrary(module);

  // Each item is an entry and the number of the status it shall return: 3 is OutOfMemory, 13 is
  // UnknownImageFormat. Entries not listed, such as those that open and dispose, go on working.
  WriteSettings("gdiplus-fail = GdipBitmapLockBits=3; GdipGetImageWidth=13\n");
  const kqtest::ImageFixture& fixture = kqtest::SharedImageFixture("bmp-24");
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromFileICM(Wide(fixture.path).c_str(), &bitmap), GpStatus::Ok);
  BitmapData lock = {};
  UINT width = 0;
  EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &lock),
            GpStatus::OutOfMemory);
  EXPECT_EQ(GdipGetImageWidth(bitmap, &width), GpStatus::UnknownImageFormat);
  EXPECT_EQ(GdipDisposeImage(bitmap), GpStatus::Ok);

  const kq::SettingDefinition* fail = kq::FindSetting(kq::kGdiplusFailSetting);
  ASSERT_NE(fail, nullptr);
  // Refused are an item without a status, one without an entry, 0 because it means Ok, 22 because
  // it lies past the last status, and a status that is no number.
  for (const char* bad : {"GdipBitmapLockBits", "=3", "GdipBitmapLockBits=0",
                          "GdipBitmapLockBits=22", "GdipBitmapLockBits=x"}) {
    EXPECT_FALSE(fail->is_valid(bad)) << bad;
  }
  EXPECT_TRUE(fail->is_valid("GdipBitmapLockBits=3;GdiplusStartup=17"));
}

}  // namespace
