#include "common/platform/OperatorStreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/files/WriteAll.h"

namespace platform {
namespace {

// What one marked stream keeps between writes. Lives as long as the process:
// the streams are written to until exit.
struct MarkedStream {
  int fd;
  const char* prefix;
  bool atLineStart = true;
};

// Whether `text` starts with a priority of its own, "<0>" to "<7>".
bool HasOwnPriority(std::string_view text) {
  return text.size() >= 3 && text[0] == '<' && text[1] >= '0' && text[1] <= '7' && text[2] == '>';
}

ssize_t WriteMarked(void* cookie, const char* data, std::size_t size) {
  auto& stream = *static_cast<MarkedStream*>(cookie);
  std::string_view rest(data, size);
  std::string text;
  text.reserve(size + 16);
  while (!rest.empty()) {
    if (stream.atLineStart && !HasOwnPriority(rest)) text += stream.prefix;
    const std::size_t end = rest.find('\n');
    const std::size_t take = end == std::string_view::npos ? rest.size() : end + 1;
    text.append(rest.substr(0, take));
    stream.atLineStart = end != std::string_view::npos;
    rest.remove_prefix(take);
  }
  if (!files::WriteAll(stream.fd, text)) return -1;
  return static_cast<ssize_t>(size);
}

std::FILE* OpenMarked(MarkedStream& stream, int bufferMode) {
  cookie_io_functions_t functions{};
  functions.write = WriteMarked;
  std::FILE* file = ::fopencookie(&stream, "w", functions);
  if (file != nullptr) std::setvbuf(file, nullptr, bufferMode, 0);
  return file;
}

}  // namespace

bool JournalStreamNames(const char* value, int fd) {
  if (value == nullptr) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  char rest = 0;
  // "DEVICE:INODE" and nothing more.
  if (std::sscanf(value, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  return static_cast<unsigned long long>(status.st_dev) == device &&
         static_cast<unsigned long long>(status.st_ino) == inode;
}

bool UnderJournal() {
  return JournalStreamNames(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
}

std::string PriorityPrefix(Priority priority) {
  if (!UnderJournal()) return {};
  return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

void MarkStandardStreamsForJournal() {
  if (!UnderJournal()) return;
  static MarkedStream out{STDOUT_FILENO, "<6>"};
  static MarkedStream err{STDERR_FILENO, "<3>"};
  // glibc's stdout and stderr are plain variables: every fprintf of the
  // program, and of the libraries it uses, goes through the marked streams.
  std::fflush(stdout);
  std::fflush(stderr);
  if (std::FILE* marked = OpenMarked(out, _IOLBF)) stdout = marked;
  if (std::FILE* marked = OpenMarked(err, _IOLBF)) stderr = marked;
}

void WarnOnStderr(std::string_view program, std::string_view text) {
  std::string line = PriorityPrefix(Priority::kWarning);
  line.append(program).append(": ").append(text).append("\n");
  std::fflush(stderr);
  files::WriteAll(STDERR_FILENO, line);
}

}  // namespace platform
