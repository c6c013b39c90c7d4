/*
 * Implements the stoppable wait on one atomic word used as a Linux futex, with bit 1 for a stop
 * and bit 2 for a pending wake. Stop and Wake set their bit and wake every waiter. WaitUntil
 * checks the bits and sleeps only while the word still holds the value it read, so a bit set
 * between the check and the sleep is not lost. Rearm clears both bits.
 */
#include "common/platform/StoppableWait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the state must be a plain 32-bit futex word");

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word) {
  return reinterpret_cast<std::uint32_t*>(&word);
}

}  // namespace

StoppableWait::Nanos SteadyStoppableWait::Now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SteadyStoppableWait::WaitUntil(Nanos deadline, WakeCuts wakeCuts) {
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  timespec due{};
  const timespec* until = nullptr;  // no deadline: until stopped (or woken)
  if (deadline != kForever) {
    const std::int64_t ns = deadline.count();
    due.tv_sec = static_cast<time_t>(ns / kNanosPerSecond);
    // The steady count splits into seconds and nanoseconds, e.g. 2'500'000'000 ns gives tv_sec 2
    // and tv_nsec 500000000; kForever leaves a null time, so there is no deadline.
    due.tv_nsec = static_cast<long>(ns % kNanosPerSecond);
    until = &due;
  }
  for (;;) {
    const std::uint32_t seen = state_.load(std::memory_order_acquire);
    if ((seen & kStopBit) != 0) return true;
    if (wakeCuts == WakeCuts::kYes && (seen & kWakeBit) != 0) {
      // Only the wake bit is cleared, so a stop raised meanwhile stays.
      state_.fetch_and(~kWakeBit, std::memory_order_acq_rel);
      return false;
    }
    // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time, the clock
    // steady_clock reads. It returns at once when the word is no longer
    // `seen`, at the deadline, on a wake or on a signal.
    const long rc = ::syscall(SYS_futex, FutexWord(state_), FUTEX_WAIT_BITSET_PRIVATE, seen, until,
                              nullptr, FUTEX_BITSET_MATCH_ANY);
    // Any other return, such as a wake, a changed word or a signal, loops back to read the word
    // again.
    if (rc != 0 && errno == ETIMEDOUT) return Stopped();
  }
}

void SteadyStoppableWait::Raise(std::uint32_t bit) {
  state_.fetch_or(bit, std::memory_order_acq_rel);
  ::syscall(SYS_futex, FutexWord(state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void SteadyStoppableWait::Stop() { Raise(kStopBit); }

void SteadyStoppableWait::Wake() { Raise(kWakeBit); }

void SteadyStoppableWait::Rearm() { state_.store(0, std::memory_order_release); }

bool SteadyStoppableWait::Stopped() const {
  return (state_.load(std::memory_order_acquire) & kStopBit) != 0;
}

}  // namespace platform
