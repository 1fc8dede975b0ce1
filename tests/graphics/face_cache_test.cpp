// The font manager's face cache over fontTools-made fonts and collections.
// Whether an entry is gone is seen in the memory it gives back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "graphics/font_collection.h"
#include "graphics/font_manager.h"
#include "graphics/graphics_module.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/memory_guard.h"

namespace {

using kqtest::CollectionFaceOffset;
using kqtest::CopyToLibraryMemory;
using kqtest::SharedFontFixtures;

// The manager belongs to the process-wide module and outlives each test, so a test has to release
// every user it added. A leftover entry would be found by later tests, and its blocks would be
// given back after this test's counter is gone.
class FaceCache : public testing::Test {
 protected:
  void SetUp() override {
    kqtest::EnsureGraphicsModule();
    manager_ = GraphicsModule::Get()->GetFontManager();
    // The library, and what FreeType keeps for the process once it has
    // opened (or refused) a font, are made before counting starts.
    const std::string garbage = "not a font program at all";
    for (const std::string* program : {&SharedFontFixtures().truetype_2048, &garbage}) {
      // This face is loaded outside the cache, so no entry counts it and ReleaseFace is not the
      // way to close it.
      FT_Face face = manager_->LoadFaceFromMemory(reinterpret_cast<const uint8_t*>(program->data()),
                                                  program->size(), 0);
      // Closing a face changes the shared FreeType library, so it is done under the module's lock.
      // The guard lasts for one pass of the loop, and so the next load starts with the lock free.
      kq::CriticalSectionGuard lock(GraphicsModule::Get()->GetLock());
      if (face) FT_Done_Face(face);
    }
    // Installed last, so the counter starts at zero and sees nothing but the blocks of the test
    // itself. That is what lets the tests expect live_blocks to return to 0.
    guard_.emplace(counter_.table());
  }

  uint32_t Checksum(const std::string& collection) {
    return CollectionChecksum(reinterpret_cast<const uint8_t*>(collection.data()),
                              collection.size());
  }

  FontManager* manager_ = nullptr;
  kqtest::CountingAllocator counter_;
  // Optional, because it must be set up after the warm-up in SetUp and not on construction.
  // Declared after counter_, it is destroyed first, while the allocator table it was given still
  // exists.
  std::optional<kqtest::MemoryManagerGuard> guard_;
};

// AddFace gives the entry its first user and a successful FindFace a second, so it takes two calls
// of ReleaseFace to close the face and free the data.
TEST_F(FaceCache, SingleFaceIsSharedUntilItsLastRelease) {
  const std::string& font = SharedFontFixtures().truetype_2048;
  uint8_t* data = CopyToLibraryMemory(font);
  FT_Face face = manager_->AddFace("Arial", 400, false, data, font.size(), 0);
  ASSERT_NE(face, nullptr);
  // The face comes back already scaled to 64 pixels per em, without the caller setting a size.
  EXPECT_EQ(face->size->metrics.x_ppem, 64);

  uint8_t* found_data = nullptr;
  EXPECT_EQ(manager_->FindFace("Arial", 400, false, &found_data), face);
  EXPECT_EQ(found_data, data);
  // A miss adds no user; otherwise the two releases below would not be enough.
  EXPECT_EQ(manager_->FindFace("Arial", 400, true, &found_data), nullptr);  // other key

  manager_->ReleaseFace(face);
  // One user is left at this point, so the font's bytes must still be among the live ones.
  const size_t after_first = counter_.live_bytes;
  EXPECT_GE(after_first, font.size());
  EXPECT_EQ(FT_Get_Char_Index(face, 'A'), 1u);  // still open
  manager_->ReleaseFace(face);
  // The last release gives back at least the font's own bytes. Written as a sum, the check cannot
  // wrap below zero in unsigned arithmetic.
  EXPECT_LE(counter_.live_bytes + font.size(), after_first);
  EXPECT_EQ(manager_->FindFace("Arial", 400, false, &found_data), nullptr);
}

// The weight is part of the key, so "Arial,400,N" and "Arial,700,N" are separate entries even
// though the bytes are equal. Each entry takes over its own copy and frees it with its last user.
TEST_F(FaceCache, AnotherWeightMakesASecondEntryOverASecondCopy) {
  const std::string& font = SharedFontFixtures().truetype_2048;
  uint8_t* regular_data = CopyToLibraryMemory(font);
  uint8_t* bold_data = CopyToLibraryMemory(font);
  FT_Face regular = manager_->AddFace("Arial", 400, false, regular_data, font.size(), 0);
  FT_Face bold = manager_->AddFace("Arial", 700, false, bold_data, font.size(), 0);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_NE(regular, bold);
  uint8_t* found_data = nullptr;
  EXPECT_EQ(manager_->FindFace("Arial", 700, false, &found_data), bold);
  // With equal contents, only the address can tell which of the two copies the entry holds.
  EXPECT_EQ(found_data, bold_data);
  // Bold has two users, from AddFace and FindFace, and regular has one, hence three releases.
  manager_->ReleaseFace(bold);
  manager_->ReleaseFace(bold);
  manager_->ReleaseFace(regular);
  EXPECT_EQ(counter_.live_blocks, 0);
}

// A collection is cached under its size and checksum, and its faces are slots of that one entry.
// The users of all slots are counted together, so the shared data stays until the last user of any
// face is gone.
TEST_F(FaceCache, FacesOfOneCollectionShareOneEntry) {
  const std::string& collection = SharedFontFixtures().collection_2;
  const uint32_t size = collection.size();
  const uint32_t checksum = Checksum(collection);
  uint8_t* data = CopyToLibraryMemory(collection);
  // Begins with the second face, so that the first is still unloaded when it is looked up below
  // and has to be opened from the cached data.
  FT_Face second =
      manager_->CacheCollectionFace(size, checksum, data, CollectionFaceOffset(collection, 1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->face_index, 1);

  uint8_t* found_data = nullptr;
  FT_Face first = manager_->FindCachedCollectionFace(
      size, checksum, CollectionFaceOffset(collection, 0), &found_data);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->face_index, 0);
  EXPECT_EQ(found_data, data);
  EXPECT_STREQ(first->family_name, "Face0");
  EXPECT_STREQ(second->family_name, "Face1");
  // The same offset again finds the loaded slot.
  EXPECT_EQ(manager_->FindCachedCollectionFace(size, checksum, CollectionFaceOffset(collection, 1),
                                               &found_data),
            second);

  // Another checksum is another collection.
  EXPECT_EQ(manager_->FindCachedCollectionFace(size, checksum + 1, 0, &found_data), nullptr);
  // Three users were added: one by caching, one by finding the first face and one by finding the
  // second again. After two releases the data must still be there; the third frees it all.
  manager_->ReleaseFace(second);
  manager_->ReleaseFace(first);
  EXPECT_GE(counter_.live_bytes, collection.size());
  manager_->ReleaseFace(second);
  EXPECT_EQ(counter_.live_blocks, 0);
}

// Adding under a cached key acts as a find: the caller gets the existing face with one more user,
// and the block it passed in is freed. A caller must therefore not touch that block after the
// call, whatever the result.
TEST_F(FaceCache, AddingACachedKeyAgainKeepsTheFirstEntry) {
  const std::string& font = SharedFontFixtures().truetype_2048;
  const std::string& collection = SharedFontFixtures().collection_2;
  const uint32_t checksum = Checksum(collection);
  uint8_t* data = CopyToLibraryMemory(font);
  FT_Face face = manager_->AddFace("Twice", 400, false, data, font.size(), 0);
  // No face is listed at offset 0, which stands for the first face.
  FT_Face member = manager_->CacheCollectionFace(collection.size(), checksum,
                                                 CopyToLibraryMemory(collection), 0);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(member, nullptr);
  const size_t cached_bytes = counter_.live_bytes;
  // The second copies are not kept; the first entries are counted again.
  EXPECT_EQ(manager_->AddFace("Twice", 400, false, CopyToLibraryMemory(font), font.size(), 0),
            face);
  EXPECT_EQ(manager_->CacheCollectionFace(collection.size(), checksum,
                                          CopyToLibraryMemory(collection), 0),
            member);
  // Equality shows both that the second copies were freed at once and that no second entry was
  // made.
  EXPECT_EQ(counter_.live_bytes, cached_bytes);
  uint8_t* found_data = nullptr;
  EXPECT_EQ(manager_->FindFace("Twice", 400, false, &found_data), face);
  EXPECT_EQ(found_data, data);
  // Two calls of AddFace and one of FindFace make three users of this face; the collection's face
  // has two.
  manager_->ReleaseFace(face);
  manager_->ReleaseFace(face);
  EXPECT_EQ(FT_Get_Char_Index(face, 'A'), 1u);  // one user left
  manager_->ReleaseFace(face);
  manager_->ReleaseFace(member);
  EXPECT_EQ(FT_Get_Char_Index(member, 'A'), 1u);
  manager_->ReleaseFace(member);
  EXPECT_EQ(counter_.live_blocks, 0);
}

TEST_F(FaceCache, AFaceThatCannotBeLoadedIsNotCounted) {
  // The header's second offset points into the header itself.
  std::string collection = SharedFontFixtures().collection_2;
  // Entry 1 of the offset table lies at 12 + 4 * 1 = 16. It is overwritten with 12, where no font
  // begins.
  collection.replace(16, 4, std::string("\0\0\0\x0c", 4));
  // Taken after the change, because the entry is keyed by the bytes as they are cached.
  const uint32_t checksum = Checksum(collection);
  FT_Face first =
      manager_->CacheCollectionFace(collection.size(), checksum, CopyToLibraryMemory(collection),
                                    CollectionFaceOffset(collection, 0));
  ASSERT_NE(first, nullptr);
  uint8_t* found_data = nullptr;
  // Offset 12 matches the damaged entry and so selects face 1, whose loading then fails. The entry
  // itself stays, with its one user from before.
  EXPECT_EQ(manager_->FindCachedCollectionFace(collection.size(), checksum, 12, &found_data),
            nullptr);
  manager_->ReleaseFace(first);  // the only user
  EXPECT_EQ(counter_.live_blocks, 0);
}

TEST_F(FaceCache, UnlistedOffsetGivesTheFirstFaceAndNullIsIgnored) {
  const std::string& collection = SharedFontFixtures().collection_2;
  FT_Face face = manager_->CacheCollectionFace(collection.size(), Checksum(collection),
                                               CopyToLibraryMemory(collection), 12345);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->face_index, 0);
  // Must leave the counts alone: the single release that follows still has to empty the cache.
  manager_->ReleaseFace(nullptr);
  manager_->ReleaseFace(face);
  EXPECT_EQ(counter_.live_blocks, 0);
}

// An entry has room for 16 faces, numbers 0 to 15. Asking for number 16 gives null whether or not
// the collection is already cached.
TEST_F(FaceCache, SeventeenthFaceOfACollectionIsRefused) {
  const std::string& collection = SharedFontFixtures().collection_17;
  const uint32_t checksum = Checksum(collection);
  EXPECT_EQ(
      manager_->CacheCollectionFace(collection.size(), checksum, CopyToLibraryMemory(collection),
                                    CollectionFaceOffset(collection, 16)),
      nullptr);
  uint8_t* found_data = nullptr;
  // Even a face within the limit is not found, because the refused call left no entry behind and
  // freed the copy it was given.
  EXPECT_EQ(manager_->FindCachedCollectionFace(collection.size(), checksum,
                                               CollectionFaceOffset(collection, 0), &found_data),
            nullptr);
  EXPECT_EQ(counter_.live_blocks, 0);

  // Face 15 is the last one cached; a cached collection refuses face 16 too.
  FT_Face last =
      manager_->CacheCollectionFace(collection.size(), checksum, CopyToLibraryMemory(collection),
                                    CollectionFaceOffset(collection, 15));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->face_index, 15);
  EXPECT_EQ(manager_->FindCachedCollectionFace(collection.size(), checksum,
                                               CollectionFaceOffset(collection, 16), &found_data),
            nullptr);
  // One release is enough, so the refused lookup of face 16 added no user.
  manager_->ReleaseFace(last);
  EXPECT_EQ(counter_.live_blocks, 0);
}

TEST_F(FaceCache, RefusedFontCachesAndKeepsNothing) {
  const std::string garbage = "not a font program either";
  // The manager takes over the block even when it refuses the font; the count of live blocks at
  // the end proves that it frees it.
  EXPECT_EQ(
      manager_->AddFace("Garbage", 400, false, CopyToLibraryMemory(garbage), garbage.size(), 0),
      nullptr);
  uint8_t* found_data = nullptr;
  EXPECT_EQ(manager_->FindFace("Garbage", 400, false, &found_data), nullptr);

  // A collection header over no usable face.
  const std::string header("ttcf\0\1\0\0\0\0\0\1\0\0\0\20", 16);
  // The header claims one face at octal 20, which is 16, the very end of its 16 bytes, so nothing
  // is left there to open.
  EXPECT_EQ(manager_->CacheCollectionFace(header.size(), Checksum(header),
                                          CopyToLibraryMemory(header), 16),
            nullptr);
  EXPECT_EQ(manager_->FindCachedCollectionFace(header.size(), Checksum(header), 16, &found_data),
            nullptr);
  EXPECT_EQ(counter_.live_blocks, 0);
}

TEST(FontManager, KeysNameTheFaceOrTheCollection) {
  EXPECT_EQ(FontManager::SingleFaceKey("Arial", 700, true), "Arial,700,I");
  EXPECT_EQ(FontManager::SingleFaceKey("Arial", 400, false), "Arial,400,N");
  // The checksum is printed as a signed number, so 0xFFFFFFFF appears as -1.
  EXPECT_EQ(CollectionCacheKey(600, 0xFFFFFFFF), "600:-1");
}

TEST(FontManager, ShortCollectionSumsItsBytesAndZeros) {
  std::string collection(600, '\0');
  for (size_t i = 0; i < collection.size(); ++i) collection[i] = static_cast<char>(i * 7 + 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(collection.data());
  // 600 bytes and 424 zeros make exactly 1024. The sums agree only if missing bytes count as zeros
  // and whatever follows the first 1024 is left out.
  std::string padded = collection + std::string(424, '\0') + "bytes beyond the first 1024";
  const uint32_t checksum = CollectionChecksum(bytes, collection.size());
  EXPECT_EQ(checksum,
            CollectionChecksum(reinterpret_cast<const uint8_t*>(padded.data()), padded.size()));
  EXPECT_EQ(CollectionChecksum(bytes, collection.size()), checksum);  // the same on every run
  const std::string one("\1\0\0\0\0\0\0\1", 8);  // little-endian words 1 and 0x01000000
  EXPECT_EQ(CollectionChecksum(reinterpret_cast<const uint8_t*>(one.data()), one.size()),
            0x01000001u);
}

TEST(FontManager, CollectionFaceIndexReadsOnlyTheHeaderItHas) {
  struct Case {
    const char* what;
    // Built with an explicit length, since a plain literal would end at its first zero byte. The
    // face count is at byte 8 and the offsets start at byte 12, all big-endian; octal 24 is 0x14.
    std::string header;
    uint32_t offset;
    // 0 stands both for a match on the first face and for no match at all. In the 19-byte row the
    // last offset lacks a byte; reading on into the string's terminating zero would make it 0x100
    // and give 1.
    uint32_t index;
  } const cases[] = {
      {"second of two", std::string("ttcf\0\1\0\0\0\0\0\2\0\0\0\24\0\0\1\0", 20), 0x100, 1},
      {"first of two", std::string("ttcf\0\1\0\0\0\0\0\2\0\0\0\24\0\0\1\0", 20), 0x14, 0},
      {"unlisted", std::string("ttcf\0\1\0\0\0\0\0\2\0\0\0\24\0\0\1\0", 20), 0x200, 0},
      {"no faces", std::string("ttcf\0\1\0\0\0\0\0\0\0\0\1\0", 16), 0x100, 0},
      // Claims 2^32 - 1 faces; only the offset present is compared.
      {"count beyond the data", std::string("ttcf\0\1\0\0\xff\xff\xff\xff\0\0\0\0\0\0\1", 19),
       0x100, 0},
      {"count beyond, offset inside", std::string("ttcf\0\1\0\0\0\0\0\3\0\0\0\1\0\0\0\2", 20), 2,
       1},
      {"shorter than a header", std::string("ttcf\0\1\0\0\0\0\0", 11), 0, 0},
      {"empty", std::string(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollectionFaceIndex(reinterpret_cast<const uint8_t*>(c.header.data()),
                                  c.header.size(), c.offset),
              c.index)
        << c.what;
  }
}

TEST(FontManager, GivesNoSubstituteWithoutAMapper) {
  kqtest::EnsureGraphicsModule();
  FontManager* manager = GraphicsModule::Get()->GetFontManager();
  EXPECT_EQ(manager->GetSubstituteFace("Helvetica", false, 0, 400, 0, 0, nullptr), nullptr);
  // The manager does have its FreeType library, so the missing substitute above is not for want of
  // one.
  EXPECT_NE(manager->GetFreeTypeLibrary(), nullptr);
}

}  // namespace
