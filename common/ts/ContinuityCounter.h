#pragma once

#include <cstdint>

namespace ts {

// The program-wide 4-bit continuity counter: one per program, starting at 0
// and never reset while the program runs (also not across Stop and Start).
// Used by one sending thread at a time.
class ContinuityCounter {
 public:
  // Returns the current value and advances it (15 wraps to 0).
  std::uint8_t Take() {
    const std::uint8_t value = value_;
    value_ = static_cast<std::uint8_t>((value_ + 1) & 0x0F);
    return value;
  }
  std::uint8_t Current() const { return value_; }

 private:
  std::uint8_t value_ = 0;
};

}  // namespace ts
