// The section store's arena: blocks handed out inside it, the heap once it
// is full or absent, and the memory alive as long as a container uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/SectionArena.h"
#include "plakor/engine/StreamBuilder.h"

namespace plakor {
namespace {

TEST(SectionArenaTest, BlocksAreAlignedApartAndWritableUntilTheArenaIsFull) {
  // Small pages below 16 MB, huge pages above.
  for (const std::size_t capacity : {std::size_t{100'000}, std::size_t{40} << 20}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    // Make is tried at both sizes so that both kinds of page backing are taken through Take until
    // it runs dry.
    const auto arena = SectionArena::Make(capacity);
    ASSERT_NE(arena, nullptr);
    std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
    std::size_t size = 3001;
    // Take returns null once the next block no longer fits, which ends the loop with `size` still
    // holding the size that was refused.
    while (std::uint8_t* block = arena->Take(size)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % SectionArena::kBlockAlignment, 0u);
      EXPECT_TRUE(arena->Holds(block));
      EXPECT_TRUE(arena->Holds(block + size - 1));
      // Each block is filled with its own index, so two blocks sharing bytes would show as a wrong
      // first or last byte in the check below.
      std::memset(block, static_cast<int>(blocks.size()), size);
      blocks.emplace_back(block, size);
      // The sizes vary and grow (3001, 9004, 27013, 81040, ...) and stay below 1,000,004, so both
      // odd and large blocks are asked for.
      size = size * 3 % 1'000'003 + 1;
    }
    ASSERT_GT(blocks.size(), 1u);
    EXPECT_GE(arena->Capacity(), capacity);
    // The refused size must truly lack room: Used plus that size reaches Capacity, so a null never
    // comes while space remains.
    EXPECT_GE(arena->Used() + size, arena->Capacity()) << "full only when the next block does not fit";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto [block, bytes] = blocks[i];
      EXPECT_EQ(block[0], static_cast<std::uint8_t>(i)) << "block " << i;
      EXPECT_EQ(block[bytes - 1], static_cast<std::uint8_t>(i)) << "block " << i;
      if (i > 0) {
        // Each block starts at or after the end of the one before, so blocks come out in rising
        // order and never overlap.
        EXPECT_GE(block, blocks[i - 1].first + blocks[i - 1].second) << "block " << i;
      }
    }
    const auto heap = std::make_unique<std::uint8_t>(0);
    // Memory the arena never handed out, here a heap byte, must not count as the arena's.
    EXPECT_FALSE(arena->Holds(heap.get()));
  }
  EXPECT_EQ(SectionArena::Make(0), nullptr);
}

TEST(SectionArenaTest, ContainersKeepTheirMemoryWhereverTheyMove) {
  using Bytes = std::vector<std::uint8_t, SectionAllocator<std::uint8_t>>;
  Bytes moved;
  Bytes swapped;
  Bytes copied;
  Bytes grown;
  std::weak_ptr<SectionArena> watch;
  {
    const auto arena = SectionArena::Make(64 * 1024);
    watch = arena;
    Bytes inArena{SectionAllocator<std::uint8_t>(arena)};
    inArena.assign(1000, 0x5A);
    EXPECT_TRUE(arena->Holds(inArena.data()));
    // Comparing watch below with copied still alive shows the copy holds no reference to the
    // arena.
    copied = inArena;
    EXPECT_FALSE(arena->Holds(copied.data())) << "a copy is a store of its own, on the heap";
    Bytes other{SectionAllocator<std::uint8_t>(arena)};
    other.assign(2000, 0xA5);
    // The swap hands the arena buffer of `other` to `swapped`, which outlives the arena's own
    // pointer.
    swapped.swap(other);
    moved = std::move(inArena);
    EXPECT_TRUE(arena->Holds(moved.data()));
    EXPECT_TRUE(arena->Holds(swapped.data()));
    grown = Bytes(SectionAllocator<std::uint8_t>(arena));
    grown.assign(arena->Capacity() + 1, 1);  // more than the arena holds: the heap
    EXPECT_FALSE(arena->Holds(grown.data()));
  }
  // The arena's last named pointer is gone here, so only the allocators of the containers made
  // with it can still hold it.
  EXPECT_FALSE(watch.expired()) << "the containers keep the arena";
  EXPECT_EQ(moved, Bytes(1000, 0x5A));
  EXPECT_EQ(swapped, Bytes(2000, 0xA5));
  EXPECT_EQ(copied, Bytes(1000, 0x5A));
  EXPECT_GT(grown.size(), 64u * 1024);
  // Giving each arena-made container a default-built value drops its allocator's hold; copied is
  // still alive at the check below, so it never held the arena.
  moved = Bytes();
  swapped = Bytes();
  grown = Bytes();
  EXPECT_TRUE(watch.expired()) << "the last container gives it back";
  Bytes plain(10, 1);  // no arena: the heap, as any vector
  // A default-built allocator has no arena, and its container's memory comes from the heap.
  EXPECT_EQ(plain.get_allocator().Arena(), nullptr);
}

TEST(SectionArenaTest, ABuildPutsEveryAdsSectionsInOneArena) {
  testsupport::TempDir dir;
  test::WriteFile(dir.File("a.bin"), test::Noise(10'000, 1));
  test::WriteFile(dir.File("b.bin"), test::Noise(7'000, 2));
  test::WriteFile(dir.File("adv_config.ini"),
                  "[system]\r\ntotal_pic=3\r\n[pic-1]\r\npath=a.bin\r\n[pic-2]\r\npath=b.bin\r\n"
                  "[pic-3]\r\npath=a.bin\r\n");
  FilePictureReader pictures(dir.Path());
  AdStream stream;
  ASSERT_EQ(BuildAdStream(IniSnapshot::FromFile(dir.File("adv_config.ini")), pictures, stream, platform::NoLines()),
            StreamBuildOutcome::kBuilt);
  ASSERT_EQ(stream.ads.size(), 3u);
  for (const AdSlot& slot : stream.ads) {
    ASSERT_TRUE(slot.loaded);
    // Capacity equal to Bytes shows each ad's section store was reserved once at its full size and
    // never grew.
    EXPECT_EQ(slot.sections->Capacity(), slot.sections->Bytes()) << "sized once, up front";
  }
  // Blocks of one arena lie within the room three ads take at most.
  const auto lowest = std::min({stream.ads[0].sections->Data(), stream.ads[1].sections->Data(), stream.ads[2].sections->Data()});
  const auto highest = std::max({stream.ads[0].sections->Data(), stream.ads[1].sections->Data(), stream.ads[2].sections->Data()});
  // Three ads of at most kMaxPictureBytes each from one arena lie within that span of each other;
  // separate heap blocks would carry no such bound.
  EXPECT_LT(static_cast<std::size_t>(highest - lowest), 3 * kMaxPictureBytes);
  // A copy of the store shares the sections.
  const AdStream copy = stream;
  // Copying the stream copies the shared pointer, so both name the same AdSections.
  EXPECT_EQ(copy.ads[1].sections, stream.ads[1].sections);
}

TEST(SectionArenaTest, AReleasedBlockGivesBackItsInnerPagesAndSparesItsNeighbours) {
  const auto arena = SectionArena::Make(1 << 20);
  ASSERT_NE(arena, nullptr);
  // 20580 bytes: even misaligned, the block covers whole pages inside it besides the two partial
  // pages at its ends.
  constexpr std::size_t kBlock = 5 * 4096 + 100;
  std::uint8_t* before = arena->Take(kBlock);
  std::uint8_t* released = arena->Take(kBlock);
  std::uint8_t* after = arena->Take(kBlock);
  ASSERT_NE(after, nullptr);
  for (std::uint8_t* block : {before, released, after}) std::memset(block, 0x5A, kBlock);
  // Release gives back the whole pages inside the block but keeps the edge pages it shares with
  // the blocks before and after.
  arena->Release(released, kBlock);
  EXPECT_EQ(before[kBlock - 1], 0x5A);
  EXPECT_EQ(after[0], 0x5A);
  EXPECT_EQ(released[0], 0x5A) << "its first page holds the block before it too";
  // The middle byte, 10290 bytes in, lies in an inner page, so it reads zero after that page was
  // given back.
  EXPECT_EQ(released[kBlock / 2], 0) << "an inner page went back (zero when touched again)";
}

}  // namespace
}  // namespace plakor
