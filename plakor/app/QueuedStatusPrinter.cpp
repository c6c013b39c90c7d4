#include "app/QueuedStatusPrinter.h"

#include <vector>

namespace plakor {

QueuedStatusPrinter::QueuedStatusPrinter(std::FILE* out)
    : out_(out), writer_([this] { WriterMain(); }) {}

QueuedStatusPrinter::~QueuedStatusPrinter() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  queued_.notify_all();
  writer_.join();
}

void QueuedStatusPrinter::AddStatusLine(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    if (lines_.size() >= kMaxQueuedLines) {
      ++dropped_;
      return;
    }
    lines_.emplace_back(line);
    ++added_;
  }
  queued_.notify_one();
}

void QueuedStatusPrinter::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = added_;
  written_.wait(lock, [&] { return done_ >= target || closing_; });
}

void QueuedStatusPrinter::WriterMain() {
  std::deque<std::string> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return closing_ || !lines_.empty(); });
    if (lines_.empty() && closing_) break;
    batch.swap(lines_);
    const std::size_t dropped = dropped_;
    dropped_ = 0;
    lock.unlock();
    if (dropped != 0) std::fprintf(out_, "(%zu status lines dropped)\n", dropped);
    for (const std::string& line : batch) {
      std::fwrite(line.data(), 1, line.size(), out_);
      std::fputc('\n', out_);
    }
    std::fflush(out_);
    const std::size_t count = batch.size();
    batch.clear();
    lock.lock();
    done_ += count;
    written_.notify_all();
  }
}

}  // namespace plakor
