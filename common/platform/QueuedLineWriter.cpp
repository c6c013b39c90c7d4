#include "common/platform/QueuedLineWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/files/UniqueFd.h"
#include "common/files/WriteAll.h"

namespace platform {
// Lives as long as the writer thread needs it: a writer stuck on a stalled
// output at the end is left behind with its own copy of the descriptor.
struct QueuedLineWriter::State {
  State(int fd, std::string_view unit, std::string_view prefix)
      : fd(fd), unit(unit), prefix(prefix) {}

  void WriterMain();

  const files::UniqueFd fd;
  const std::string unit;
  const std::string prefix;
  std::mutex mutex;
  std::condition_variable queued;
  std::condition_variable written;
  std::deque<std::string> lines;
  std::size_t dropped = 0;
  std::uint64_t added = 0;
  std::uint64_t done = 0;
  bool closing = false;
  bool finished = false;
};

void QueuedLineWriter::State::WriterMain() {
  std::deque<std::string> batch;
  std::string text;
  std::unique_lock lock(mutex);
  for (;;) {
    queued.wait(lock, [this] { return closing || !lines.empty(); });
    if (lines.empty() && closing) break;
    batch.swap(lines);
    const std::size_t droppedNow = dropped;
    dropped = 0;
    lock.unlock();
    text.clear();
    for (const std::string& line : batch) {
      text += prefix;
      text += line;
      text += '\n';
    }
    // Dropped lines came after the queued ones, which filled the queue.
    if (droppedNow != 0)
      text += prefix + "(" + std::to_string(droppedNow) + " " + unit + " dropped)\n";
    // A failed output (closed pipe) drops the lines; nothing else to do.
    files::WriteAll(fd.Get(), text);
    const std::size_t count = batch.size();
    batch.clear();
    lock.lock();
    done += count;
    written.notify_all();
  }
  finished = true;
  written.notify_all();
}

QueuedLineWriter::QueuedLineWriter(int fd, std::string_view unit, std::string_view prefix)
    : state_(std::make_shared<State>(::fcntl(fd, F_DUPFD_CLOEXEC, 0), unit, prefix)) {
  std::thread([state = state_] { state->WriterMain(); }).detach();
}

QueuedLineWriter::~QueuedLineWriter() {
  std::unique_lock lock(state_->mutex);
  state_->closing = true;
  state_->queued.notify_all();
  state_->written.wait_for(lock, kCloseBound, [this] { return state_->finished; });
}

void QueuedLineWriter::AddLine(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  {
    std::lock_guard lock(state_->mutex);
    if (state_->lines.size() >= kMaxQueuedLines) {
      ++state_->dropped;
      return;
    }
    state_->lines.emplace_back(line);
    ++state_->added;
  }
  state_->queued.notify_one();
}

bool QueuedLineWriter::Flush(std::chrono::milliseconds bound) {
  std::unique_lock lock(state_->mutex);
  const std::uint64_t target = state_->added;
  return state_->written.wait_for(lock, bound, [&] { return state_->done >= target; });
}

}  // namespace platform
