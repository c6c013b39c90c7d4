/*
 * Wraps a FileDatagramSink that Open creates lazily, and writes every message about it to the
 * error stream under the program's name. Calls go in order: RefuseTerminal, Open, Sink for the
 * writes, Close, then SayWritten. Sink, Close, SayWritten and Where-through-SayWritten all
 * dereference the optional file that only Open fills.
 */
#include "common/cli/TsDumpFile.h"

#include <unistd.h>

#include <utility>

#include "common/cli/ArgumentParser.h"
#include "common/cli/CountText.h"
#include "common/platform/OperatorStreams.h"
#include "common/ts/SectionPacketizer.h"

namespace cli {

TsDumpFile::TsDumpFile(std::string_view program, std::string path, std::FILE* err)
    : program_(program), path_(std::move(path)), err_(err) {}

bool TsDumpFile::RefuseTerminal() const {
  // Refuses only when the path is the standard-output marker and stdout is a terminal; a named
  // file always passes.
  if (path_ != sink::FileDatagramSink::kStandardOutput || ::isatty(STDOUT_FILENO) == 0) return false;
  Say("standard output is a terminal; redirect it or name a file");
  return true;
}

bool TsDumpFile::Open() {
  file_.emplace(path_);
  if (file_->IsOpen()) return true;
  Say(FileErrorText("cannot create", path_, file_->Error()));
  return false;
}

bool TsDumpFile::Close(bool sentAll) {
  const bool closed = file_->Close();
  // A failed close and an earlier failed send both print "cannot write" with the file's last
  // error.
  if (closed && sentAll) return true;
  Say(FileErrorText("cannot write", Where(), file_->Error()));
  return false;
}

void TsDumpFile::SayWritten(std::size_t sections, std::string_view content) const {
  // The packet count is bytes written divided by ts::kPacketBytes, counting whole packets only.
  std::fprintf(err_, "%s%s: wrote %s, %s, %.*s to %s\n",
               platform::PriorityPrefix(platform::Priority::kStatus).c_str(), program_.c_str(),
               CountText(file_->BytesWritten() / ts::kPacketBytes, "packet").c_str(),
               CountText(sections, "section").c_str(), static_cast<int>(content.size()),
               content.data(), Where().c_str());
  std::fflush(err_);
}

void TsDumpFile::Say(std::string_view text) const {
  std::fprintf(err_, "%s: %.*s\n", program_.c_str(), static_cast<int>(text.size()), text.data());
  std::fflush(err_);
}

std::string TsDumpFile::Where() const {
  return path_ == sink::FileDatagramSink::kStandardOutput ? "standard output" : path_;
}

}  // namespace cli
