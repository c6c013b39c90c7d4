#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "tidewell/ChannelListRead.h"
#include "tidewell/MessageSink.h"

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
  // `path` only goes into the empty-file message.
  ChannelListParser(std::string_view path, ChannelListRead& out, MessageSink& messages);

  // The file held no line at all.
  void RejectEmptyFile();
  // Checks the header line; false when the file is refused.
  bool AcceptFirstLine(std::string_view piece);
  // One further piece; false when the reading ends here. `lineNumber` (from
  // 1 for the header) names the line in the messages about refused entries.
  bool AcceptLine(std::string_view piece, std::size_t lineNumber);

 private:
  bool AcceptEntry(std::string_view fields, std::size_t lineNumber);

  std::string path_;
  ChannelListRead& out_;
  MessageSink& messages_;
};

// Reads one piece from `next` (a byte 0-255, or -1 at the end of input):
// up to `maxChars` bytes, ending after a '\n'. False when the input had
// already ended.
template <class NextByte>
bool ReadPiece(NextByte&& next, std::size_t maxChars, std::string& piece) {
  piece.clear();
  while (piece.size() < maxChars) {
    const int c = next();
    if (c < 0) break;
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !piece.empty();
}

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

// Feeds the whole input to a parser, piece by piece, until the reading ends.
template <class NextByte>
ParseOutcome ReadChannelListInput(NextByte&& next, std::string_view path, ChannelListRead& out,
                                  MessageSink& messages) {
  ChannelListParser parser(path, out, messages);
  std::string piece;
  piece.reserve(kLineChars);
  if (!ReadPiece(next, kFirstLineChars, piece)) {
    parser.RejectEmptyFile();
    return {FileStart::kEmpty, 0};
  }
  if (!parser.AcceptFirstLine(piece)) return {FileStart::kBadHeader, 0};
  std::size_t line = piece.back() == '\n' ? 2 : 1;
  while (ReadPiece(next, kLineChars, piece)) {
    if (!parser.AcceptLine(piece, line)) break;
    if (piece.back() == '\n') ++line;
  }
  return {FileStart::kHeader, out.entries.size()};
}

// As above; returns the number of entries read.
template <class NextByte>
std::size_t RunChannelListParser(NextByte&& next, std::string_view path, ChannelListRead& out,
                                 MessageSink& messages) {
  return ReadChannelListInput(std::forward<NextByte>(next), path, out, messages).count;
}

// Splits `bytes` into pieces as the file reader does and feeds them to a
// parser; returns the number of entries read.
std::size_t ParseChannelList(std::string_view bytes, std::string_view path, ChannelListRead& out,
                             MessageSink& messages);

// Decimal text to integer as the C library's atoi does on this platform:
// blanks skipped, optional sign, digits up to the first non-digit; no digits
// give 0; out of range saturates at 64 bits, then the low 32 bits are kept.
std::int32_t DecimalToInt(std::string_view text);

}  // namespace tidewell
