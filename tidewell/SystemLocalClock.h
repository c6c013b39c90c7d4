#pragma once

#include "tidewell/LocalClock.h"

namespace tidewell {

// The machine's local time (time zone as the system sets it).
class SystemLocalClock : public LocalClock {
 public:
  LocalTime Now() override;
};

}  // namespace tidewell
