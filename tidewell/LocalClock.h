#pragma once

namespace tidewell {

// A local date and time of day, as the sections carry it.
struct LocalTime {
  int year = 2000;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local time source of the section builder; tests give a fixed one.
class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual LocalTime Now() = 0;
};

}  // namespace tidewell
