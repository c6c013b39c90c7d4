#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/sink/FileDatagramSink.h"

namespace cli {

// Where a sender's `--dump-ts` writes its pass ("-": standard output), and
// what it says of it on `err`, each line "PROGRAM: TEXT": a terminal
// refused as standard output, a file that cannot be created or written, and
// the closing summary. Nothing else goes to standard output, which may
// carry the stream itself.
class TsDumpFile {
 public:
  TsDumpFile(std::string_view program, std::string path, std::FILE* err);

  // False, said, when the stream would go to a terminal.
  bool RefuseTerminal() const;
  // Creates the file, only once there is something to write; false, said,
  // when it cannot be created.
  bool Open();
  // The open file's sink.
  sink::DatagramSink& Sink() { return *file_; }
  // Closes the file; false, said, when a write failed (`sentAll` false: a
  // send failed already).
  bool Close(bool sentAll = true);
  // "wrote N packets, M sections, CONTENT to WHERE", as a status line.
  void SayWritten(std::size_t sections, std::string_view content) const;
  // A problem, said as "PROGRAM: TEXT".
  void Say(std::string_view text) const;

 private:
  std::string Where() const;

  std::string program_;
  std::string path_;
  std::FILE* err_;
  std::optional<sink::FileDatagramSink> file_;
};

}  // namespace cli
