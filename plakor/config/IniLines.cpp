/*
 * Implements the INI line rules. Bytes are split into lines, a section is found by its first
 * header, and key lookups walk forward from that header until the next header. Value lookups also
 * stop at an empty line, while token lookups and section bodies step over empty lines. A value
 * that is not there comes back as CIniFile's missing marker in the returned string, not as a
 * separate flag. TokenStep walks one value piece by piece through a position the caller keeps
 * between calls.
 */
#include "plakor/config/IniLines.h"

#include <climits>

#include "plakor/config/CIniFile.h"
#include "plakor/config/IniText.h"

namespace plakor::inilines {
namespace {

std::string Missing() { return std::string(CIniFile::kMissingMarker); }

// Example with value "a,b" and separator ",": position 0 finds "," at 1, returns "a" and sets
// position to 2. The next call finds no separator, returns "b" and sets position to -1. An empty
// value, or a position at or past the end, gives the missing marker.
std::string TokenStep(std::string_view value, std::string_view separator, int& position) {
  // Positions are ints; a value this long cannot be walked with them.
  if (value.size() >= static_cast<std::size_t>(INT_MAX)) return Missing();
  const auto length = static_cast<int>(value.size());
  std::size_t found = std::string_view::npos;
  if (position >= 0 && position < length) {
    found = value.find(separator, static_cast<std::size_t>(position));
  }
  if (found != std::string_view::npos && found > 0) {
    const auto start = static_cast<std::size_t>(position);
    std::string piece(value.substr(start, found - start));
    position = static_cast<int>(found) + 1;
    return piece;
  }
  if (position < length) {
    const auto start = position < 0 ? std::size_t{0} : static_cast<std::size_t>(position);
    position = -1;
    return std::string(value.substr(start));
  }
  return Missing();
}

}  // namespace

bool IsHeader(std::string_view text) { return !text.empty() && text.front() == '['; }

KeyLine SplitKeyLine(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) return {};
  return {TrimBlanks(text.substr(0, eq)), TrimBlanks(text.substr(eq + 1))};
}

// Empty input gives no lines, and a final LF adds no empty last line. For example, "a\r\nb\n"
// gives {"a", "b"}. A CR that is not right before an LF stays in the line.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      lines.emplace_back(bytes);  // last line without a line end
      break;
    }
    auto line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

// Linear scan that stops at the first match, so a section named twice is only ever read from its
// first header.
std::size_t FindHeader(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = HeaderNameOf(lines[i]);
    if (name && *name == section) return i;
  }
  return kNotFound;
}

KeyLinePlace FindKeyLine(const std::vector<std::string>& lines, std::size_t header,
                         std::string_view key) {
  // When the key is absent, the index returned is the next header's line. A new key line inserted
  // there lands after any empty lines that close the section.
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines[i]);
    if (text.empty()) continue;
    if (IsHeader(text)) return {i, false};
    if (SplitKeyLine(text).key == key) return {i, true};
  }
  return {lines.size(), false};
}

std::string ValueAfter(const std::vector<std::string>& lines, std::size_t header,
                       std::string_view key) {
  // An empty or whitespace-only line ends the section for this lookup. A key written below a blank
  // line inside the section is not seen here, though TokenAfter would see it.
  if (header == kNotFound) return Missing();
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines[i]);
    if (text.empty() || IsHeader(text)) return Missing();
    const auto line = SplitKeyLine(text);
    // Keys are compared byte for byte after trimming, so case and inner spaces must match exactly.
    if (line.key != key) continue;
    return line.value.empty() ? Missing() : std::string(line.value);
  }
  return Missing();
}

std::string TokenAfter(const std::vector<std::string>& lines, std::size_t header,
                       std::string_view key, std::string_view separator, int& position) {
  if (header == kNotFound) return Missing();
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines[i]);
    if (text.empty()) continue;
    if (IsHeader(text)) return Missing();
    const auto line = SplitKeyLine(text);
    // Only the first line with a matching key is used. The position moves only when that line is
    // reached.
    if (line.key == key) return TokenStep(line.value, separator, position);
  }
  return Missing();
}

std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::size_t header) {
  std::vector<std::string> body;
  if (header == kNotFound) return body;
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines[i]);
    if (text.empty()) continue;
    if (IsHeader(text)) break;
    // The untrimmed line is kept so the caller sees the text exactly as written. Lines that are
    // blank after trimming are dropped.
    body.push_back(lines[i]);
  }
  return body;
}

}  // namespace plakor::inilines
