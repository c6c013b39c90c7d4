// Random and damaged GIFs through the block walk: no crash, no read past the
// data, results that stay inside it. Bounded in rounds and time; the
// sanitizer build runs it too.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "common/picture/GifBlockWalk.h"
#include "tests/support/GifBuilder.h"

namespace picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRounds = 30000;
constexpr auto kTimeBound = std::chrono::seconds(5);

class Fuzzer {
 public:
  explicit Fuzzer(std::uint32_t seed) : rng_(seed) {
    valid_.push_back(testsupport::GifBuilder(8, 6, {0, 0xFF0000, 0x00FF00, 0x0000FF})
                         .Loop()
                         .Control(10, 2, 0)
                         .Comment("c")
                         .Fill(0, 0, 8, 6, 1)
                         .Control(0, 3)
                         .Fill(2, 2, 3, 3, 2)
                         .PlainText("hello")
                         .Fill(1, 1, 2, 2, 3)
                         .Bytes());
    valid_.push_back(testsupport::GifBuilder(2, 2, {}).Fill(0, 0, 2, 2, 0).Bytes());
  }

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }

  Bytes Random() {
    Bytes b(Below(64));
    for (auto& x : b) x = Byte();
    // Often a GIF signature, so the walk itself is reached.
    if (b.size() >= 3 && Below(2)) b[0] = 'G', b[1] = 'I', b[2] = 'F';
    return b;
  }

  Bytes Mutated() {
    Bytes d = valid_[Below(valid_.size())];
    const std::size_t edits = 1 + Below(4);
    for (std::size_t i = 0; i < edits && !d.empty(); ++i) {
      switch (Below(4)) {
        case 0: d[Below(d.size())] = Byte(); break;
        case 1: d.resize(Below(d.size() + 1)); break;
        case 2: d.insert(d.begin() + static_cast<std::ptrdiff_t>(Below(d.size() + 1)), Byte()); break;
        default: d.erase(d.begin() + static_cast<std::ptrdiff_t>(Below(d.size()))); break;
      }
    }
    return d;
  }

 private:
  std::mt19937 rng_;
  std::vector<Bytes> valid_;
};

void CheckInsideData(const Bytes& data) {
  // The walk reads from a span of exactly the data, so ASan sees any over-read.
  const auto layout = WalkGif(std::span<const std::uint8_t>(data.data(), data.size()));
  if (!layout) {
    EXPECT_EQ(CountGifGraphicBlocks(data), 0u);
    return;
  }
  std::size_t previousEnd = layout->screen.firstBlockOffset;
  for (const auto& block : layout->graphicBlocks) {
    ASSERT_GE(block.offset, previousEnd);
    ASSERT_LT(block.offset, block.end);
    ASSERT_LE(block.end, data.size());
    previousEnd = block.end;
  }
  EXPECT_EQ(CountGifGraphicBlocks(data), layout->graphicBlocks.size());
  for (std::size_t at = 0; at <= data.size(); ++at) {
    const auto block = ReadGifBlock(data, at);
    if (block) {
      ASSERT_LE(block->offset + block->length, data.size());
    }
  }
}

TEST(GifBlockWalkFuzz, RandomAndMutatedInputStayInsideTheData) {
  Fuzzer fuzzer(20261214);
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
    const Bytes data = round % 3 == 0 ? fuzzer.Random() : fuzzer.Mutated();
    // Exact-size heap copy, so an over-read cannot land in spare capacity.
    const Bytes exact(data.begin(), data.end());
    CheckInsideData(exact);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace picture
