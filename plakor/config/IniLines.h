#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plakor::inilines {

// The line rules shared by CIniFile (which reads the file at every lookup)
// and IniSnapshot (which reads it once). `header` is the index of the
// section's first header line.
inline constexpr std::size_t kNotFound = std::string::npos;

// A header line starts with '['; `text` has its leading blanks removed already.
bool IsHeader(std::string_view text);

struct KeyLine {
  std::string_view key;
  std::string_view value;
};
// Key and value around the first '=', blanks trimmed; a line without "="
// has the empty key and the empty value.
KeyLine SplitKeyLine(std::string_view text);

// A line ends at LF; a CR right before the LF is dropped.
std::vector<std::string> SplitLines(std::string_view bytes);
// Index of the first header naming `section`, or kNotFound.
std::size_t FindHeader(const std::vector<std::string>& lines, std::string_view section);
// Where `key` stands in the section whose header is at `header`: the index
// of its line when found; otherwise where a new key line goes, before the
// next header or at the end. Empty lines are stepped over.
struct KeyLinePlace {
  std::size_t index;
  bool found;
};
KeyLinePlace FindKeyLine(const std::vector<std::string>& lines, std::size_t header,
                         std::string_view key);
// The value of `key` in the section whose header is at `header`, or the
// "error2" marker: an empty line or the next header ends the search, and
// an empty value is missing.
std::string ValueAfter(const std::vector<std::string>& lines, std::size_t header,
                       std::string_view key);
// The next piece of `key`'s value: empty lines inside the section are
// skipped, and the token step decides about an empty value.
std::string TokenAfter(const std::vector<std::string>& lines, std::size_t header,
                       std::string_view key, std::string_view separator, int& position);

// The non-empty lines of the section whose header is at `header`, as
// written, up to the next header: what a reader of that section saw.
std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::size_t header);

}  // namespace plakor::inilines
