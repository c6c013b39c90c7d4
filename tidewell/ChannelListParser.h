#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tidewell/ChannelListRead.h"
#include "common/platform/LineSink.h"

namespace tidewell {

// The reader reads the file in pieces as fgets does with these buffers: the
// first line at most 255 characters, every later one at most 511; the rest
// of a longer line comes as pieces of their own.
constexpr std::size_t kFirstLineChars = 255;
constexpr std::size_t kLineChars = 511;

// True when the first line of a file (with or without its CR LF or LF)
// begins with the header "IPTV multicast IP List". For every reader of the
// file: an edited file on Linux ends its lines in LF alone.
bool IsChannelListHeader(std::string_view firstLine);

// The reading rules of the channel list file, fed one piece at a time (no
// I/O). A piece counts up to its first NUL byte, as a C string would.
class ChannelListParser {
 public:
  // `path` names the file in every message.
  ChannelListParser(std::string_view path, ChannelListRead& out, platform::LineSink& messages);

  // The file held no line at all.
  void RejectEmptyFile();
  // Checks the header line; false when the file is refused.
  bool AcceptFirstLine(std::string_view piece);
  // One further piece; `lineStart` when it begins a line (a longer line
  // comes in pieces). A refused line is said, skipped and kept among the
  // bad lines, as is every non-blank line after "@end". `lineNumber` (from
  // 1 for the header) names the line in the messages.
  void AcceptLine(std::string_view piece, std::size_t lineNumber, bool lineStart);

  // The file ended before its "@end" line; `lineNumber` is where it was due.
  void ReportCutShort(std::size_t lineNumber);

  // Keeps every line of `bytes` that no record was taken from, with the
  // record it follows.
  void KeepUnusedLines(std::string_view bytes);

  // The wire field a stored number goes out in.
  struct WireField {
    std::string_view name;
    std::int64_t max;  // 0 is the least
  };

 private:
  void AcceptEntry(std::string_view line, std::string_view fields, std::size_t lineNumber);
  // "PATH:LINE: ", which starts every message of the reader.
  std::string Place(std::size_t lineNumber) const;
  void Warn(std::size_t lineNumber, const std::string& text);
  // Says why `line` is not taken and keeps it among the bad lines.
  void Refuse(std::size_t lineNumber, std::string_view line, const std::string& reason);
  void WarnIfNotFit(std::size_t lineNumber, const WireField& field, std::int32_t value,
                    std::int64_t sent);

  // The record taken from a line, by line number (kNone: none).
  enum class Taken { kNone, kHeader, kFreq, kVersion, kIndex, kEntry, kEnd };
  void Take(std::size_t lineNumber, Taken what);

  std::string path_;
  ChannelListRead& out_;
  platform::LineSink& messages_;
  std::vector<Taken> taken_;
  std::vector<std::size_t> entryLines_;  // the line of each entry read
};

// How the start of the file was found.
enum class FileStart {
  kHeader,     // the header line was there: the file was read
  kEmpty,      // no line at all
  kBadHeader,  // the first line is not the header
};

struct ParseOutcome {
  FileStart start = FileStart::kHeader;
  std::size_t count = 0;  // entries read
};

// Splits `bytes` into pieces as the file reader does and feeds them to a
// parser until the reading ends.
ParseOutcome ParseChannelList(std::string_view bytes, std::string_view path, ChannelListRead& out,
                              platform::LineSink& messages);

// Decimal text to integer as the C library's atoi does on this platform:
// blanks skipped, optional sign, digits up to the first non-digit; no digits
// give 0; out of range saturates at 64 bits, then the low 32 bits are kept.
std::int32_t DecimalToInt(std::string_view text);

}  // namespace tidewell
