/*
 * Formats, parses, writes and judges the key=value status file that a running program publishes
 * and another process reads. StatusPublisher builds the fields and keeps the last written set
 * under its mutex. It rewrites the file through OwnFolder only when the fields change or
 * kStatusRefreshEvery has passed, so the file's age shows that the publisher is alive. A reader
 * calls ReadStatusFile, FileAge and ProcessLives on the pid= value, JudgePublisher combines the
 * three, and DescribePublishedStatus turns the verdict into a sentence.
 */
#include "common/files/StatusFile.h"

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include "common/files/BoundedFileReader.h"
#include "common/files/OwnFolder.h"

namespace files {

std::string FormatStatus(const StatusFields& fields) {
  std::string text;
  for (const auto& [key, value] : fields) {
    text += key;
    text += '=';
    // Only values are cleaned, so keys must hold no '=' or line break: key "a=b" with value "c"
    // gives the line "a=b=c", which is read back as key "a" and value "b=c".
    for (const char c : value) text += (c == '\n' || c == '\r') ? ' ' : c;
    text += '\n';
  }
  return text;
}

StatusFields ParseStatus(std::string_view text) {
  StatusFields fields;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Text without a final newline still yields its last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A CRLF file is read the same: "state=stopped\r" gives the value "stopped".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto eq = line.find('=');
    // A duplicate key is kept as a second entry, and StatusValue returns the first one.
    if (eq == std::string_view::npos) continue;
    fields.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  return fields;
}

std::string StatusValue(const StatusFields& fields, std::string_view key) {
  for (const auto& [k, value] : fields) {
    if (k == key) return value;
  }
  return {};
}


PublisherState JudgePublisher(const std::optional<StatusFields>& fields, std::chrono::seconds age,
                              bool processLives) {
  if (!fields) return PublisherState::kNoStatus;
  // A clean stop is reported as stopped however old the file is and whether or not the pid lives.
  if (StatusValue(*fields, "state") == "stopped") return PublisherState::kStopped;
  // A dead process or a file older than 60 seconds, which is six missed refreshes, both mean gone.
  if (!processLives || age > kStatusStaleAfter) return PublisherState::kGone;
  return PublisherState::kRunning;
}

bool ProcessLives(std::string_view pid) {
  pid_t number = 0;
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), number);
  // The whole text must be a positive decimal: "", "12a" and "0" all give false, so kill is never
  // sent to a process group.
  if (error != std::errc() || end != pid.data() + pid.size() || number <= 0) return false;
  // EPERM: it lives, as another user's process.
  return ::kill(number, 0) == 0 || errno == EPERM;
}

std::optional<std::chrono::seconds> FileAge(const std::string& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  // Only whole seconds of the modification time count.
  const auto written = std::chrono::system_clock::from_time_t(facts.st_mtim.tv_sec);
  // A file from the future (a clock set back) counts as just written.
  return std::max(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - written),
                  std::chrono::seconds(0));
}

StatusPublisher::StatusPublisher(std::string path, std::string program, std::FILE* err)
    : path_(std::move(path)), program_(std::move(program)), pid_(std::to_string(::getpid())), err_(err) {}

void StatusPublisher::Publish(std::string_view state, std::string_view status, const StatusFields& more) {
  StatusFields fields = {{"program", program_},
                         {"pid", pid_},
                         {"state", std::string(state)},
                         {"status", std::string(status)}};
  // more comes after the four fixed fields, so StatusValue never sees a duplicate of those keys
  // from more.
  fields.insert(fields.end(), more.begin(), more.end());
  Write(std::move(fields));
}

void StatusPublisher::Refresh() {
  StatusFields last;
  {
    std::lock_guard lock(mutex_);
    // Copies under the lock and releases it before Write, which takes the same non-recursive
    // mutex.
    last = written_;
  }
  // Before the first Publish there is nothing to refresh.
  if (!last.empty()) Write(std::move(last));
}

void StatusPublisher::Write(StatusFields fields) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Identical fields inside the refresh period are skipped. Refresh always passes identical
  // fields, so it writes only once ten seconds have passed since the last write.
  if (fields == written_ && now - writtenAt_ < kStatusRefreshEvery) return;
  // These are set before the save, so a failed write is not tried again until the fields change or
  // the period passes.
  written_ = std::move(fields);
  writtenAt_ = now;
  const SaveOutcome saved = WriteStatusFile(path_, written_);
  // Only the first failure is printed; failureSaid_ is never reset.
  if (!saved.Ok() && !failureSaid_) {
    failureSaid_ = true;
    std::fprintf(err_, "%s: %s\n", program_.c_str(), saved.Describe(path_).c_str());
    std::fflush(err_);
  }
}

SaveOutcome WriteStatusFile(const std::string& path, const StatusFields& fields) {
  const FolderAndName file = SplitFolderAndName(path);
  return OwnFolder(file.folder).Save(file.name, FormatStatus(fields), 0644);
}

std::optional<StatusFields> ReadStatusFile(const std::string& path) {
  const FolderAndName file = SplitFolderAndName(path);
  std::string text;
  if (!OwnFolder(file.folder).Read(file.name, kMaxStatusBytes, text).Ok()) return std::nullopt;
  return ParseStatus(text);
}

std::string DescribePublishedStatus(PublisherState state, const std::optional<StatusFields>& fields,
                                    std::string_view offer) {
  const std::string pid = fields ? StatusValue(*fields, "pid") : std::string();
  switch (state) {
    case PublisherState::kNoStatus:
      break;
    case PublisherState::kStopped:
      return "The sending process " + pid + " stopped: nothing is being sent" + std::string(offer);
    case PublisherState::kGone:
      return "The sending process " + pid + " is gone: nothing is being sent" + std::string(offer);
    case PublisherState::kRunning:
      // Relies on fields being present, as JudgePublisher gives kRunning only when they are.
      return "Sent by process " + pid + ": " + StatusValue(*fields, "status");
  }
  // Reached for kNoStatus.
  return "The sending process has not said what it sends yet";
}

std::string DescribePublishedStatus(const std::string& path) {
  const std::optional<StatusFields> fields = ReadStatusFile(path);
  const std::string pid = fields ? StatusValue(*fields, "pid") : std::string();
  // An unreadable or missing file gives no fields, which JudgePublisher turns into kNoStatus
  // before the age of 0 or the pid count.
  return DescribePublishedStatus(
      JudgePublisher(fields, FileAge(path).value_or(std::chrono::seconds(0)), ProcessLives(pid)), fields);
}

}  // namespace files
