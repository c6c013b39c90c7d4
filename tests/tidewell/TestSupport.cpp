#include "TestSupport.h"


namespace tidewell::test {

void RecordingLog::AppendLog(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  changed_.notify_all();
}

std::vector<std::string> RecordingLog::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool RecordingLog::WaitForLines(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return lines_.size() >= count; });
}

ChannelEntry MakeEntry(std::int32_t number, std::string name, std::string address,
                       std::int32_t port) {
  ChannelEntry entry;
  entry.number = number;
  entry.name = std::move(name);
  entry.address = std::move(address);
  entry.port = port;
  return entry;
}

}  // namespace tidewell::test
