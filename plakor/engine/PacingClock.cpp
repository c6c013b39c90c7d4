#include "engine/PacingClock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace plakor {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the interrupt word must be a plain 32-bit futex word");

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word) {
  return reinterpret_cast<std::uint32_t*>(&word);
}

}  // namespace

PacingClock::Nanos SteadyPacingClock::Now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyPacingClock::SleepUntil(Nanos deadline) {
  if (interrupted_.load(std::memory_order_acquire) != 0) return;
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  timespec due{};
  const timespec* until = nullptr;  // no deadline: until interrupted
  if (deadline != kForever) {
    const std::int64_t ns = deadline.count();
    due.tv_sec = static_cast<time_t>(ns / kNanosPerSecond);
    due.tv_nsec = static_cast<long>(ns % kNanosPerSecond);
    until = &due;
  }
  // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time, the clock
  // steady_clock reads. It returns at once when the word is no longer 0, at
  // the deadline, on a wake or on a signal; callers check again anyway.
  ::syscall(SYS_futex, FutexWord(interrupted_), FUTEX_WAIT_BITSET_PRIVATE, 0U, until, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

void SteadyPacingClock::Interrupt() {
  interrupted_.store(1, std::memory_order_release);
  ::syscall(SYS_futex, FutexWord(interrupted_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr,
            0);
}

void SteadyPacingClock::Rearm() { interrupted_.store(0, std::memory_order_release); }

}  // namespace plakor
