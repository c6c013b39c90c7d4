#pragma once

#include <string_view>

#include "common/platform/LineSink.h"

namespace tidewell {

// The reader's messages on standard error as warnings, "tidewell: TEXT",
// one per line. The system's own texts are UTF-8; parts copied from the
// file go out as their bytes.
class StderrMessages : public platform::LineSink {
 public:
  void AddLine(std::string_view text) override;
};

}  // namespace tidewell
