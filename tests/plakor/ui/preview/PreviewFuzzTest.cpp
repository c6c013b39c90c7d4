// Damaged GIFs through the whole control: load, show and play a few frames
// without a crash or a hang. Bounded in rounds and time; the sanitizer build
// runs it too.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "tests/plakor/ui/preview/PreviewTestSupport.h"
#include "tests/support/GifBuilder.h"
#include "plakor/ui/preview/CPicturePreview.h"

namespace {

constexpr int kRounds = 400;
constexpr int kStepsPerRound = 4;
// Rounds stop at kRounds or once kTimeBound has passed, whichever comes first.
constexpr auto kTimeBound = std::chrono::seconds(8);

TEST(PreviewFuzz, DamagedGifsNeverCrash) {
  using previewtest::ManualScheduler;
  const std::vector<std::uint8_t> valid = testsupport::GifBuilder(16, 12, previewtest::kPalette)
                                              .Loop()
                                              .Control(0, 2, 0)
                                              .Fill(0, 0, 16, 12, 1)
                                              .Control(5, 3)
                                              .Fill(4, 4, 6, 5, 2)
                                              .Comment("x")
                                              .Fill(10, 8, 6, 4, 3)
                                              .Bytes();
  // Shared with the scheduler so the test can take and run the pending callback itself instead of
  // waiting on real time.
  auto clock = std::make_shared<ManualScheduler::State>();
  CPicturePreview preview(std::make_unique<ManualScheduler>(clock), nullptr);
  // A fixed seed makes each run damage the same bytes.
  std::mt19937 rng(4242);
  // Uniform in 0 to n - 1. n must not be zero, which the empty check in the edit loop guarantees.
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
    std::vector<std::uint8_t> data = valid;
    // Each round makes one to three edits. One in four truncates to a shorter length, possibly
    // empty; the rest overwrite one byte with a random value.
    for (std::size_t edits = 1 + below(3); edits > 0 && !data.empty(); --edits) {
      if (below(4) == 0)
        data.resize(below(data.size()));
      else
        data[below(data.size())] = static_cast<std::uint8_t>(below(256));
    }
    // A refused load must leave no canvas behind.
    if (!preview.LoadPictureData(previewtest::FromBytes(data))) {
      ASSERT_FALSE(preview.HasCanvas());
      continue;
    }
    preview.ShowPicture();
    for (int step = 0; step < kStepsPerRound && clock->pending; ++step) {
      // The slot is cleared before the call, so anything the callback schedules becomes the next
      // pending step.
      auto next = std::move(clock->pending);
      clock->pending = nullptr;
      next();
    }
  }
}

}  // namespace
