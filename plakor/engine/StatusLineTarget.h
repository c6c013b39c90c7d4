#pragma once

#include <string_view>

namespace plakor {

// Where the engine's status lines go (the status pane, standard output, a
// test recorder). The engine may call it from its worker while the front
// end's own thread waits for that worker to stop, so AddStatusLine must
// return without waiting for the receiver: the target queues its own copy.
class StatusLineTarget {
 public:
  virtual ~StatusLineTarget() = default;
  virtual void AddStatusLine(std::string_view line) = 0;
};

}  // namespace plakor
