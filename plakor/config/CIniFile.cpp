#include "config/CIniFile.h"

#include <climits>

#include "config/FileBytes.h"
#include "config/IniText.h"

namespace plakor {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNotFound = std::string::npos;

// `text` has its leading blanks removed already.
bool IsHeader(std::string_view text) { return !text.empty() && text.front() == '['; }

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// A line without "=" has the empty key and the empty value.
KeyLine SplitKeyLine(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) return {};
  return {TrimBlanks(text.substr(0, eq)), TrimBlanks(text.substr(eq + 1))};
}

std::size_t FindHeader(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = HeaderNameOf(lines[i]);
    if (name && *name == section) return i;
  }
  return kNotFound;
}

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

std::string Missing() { return std::string(CIniFile::kMissingMarker); }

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

bool CIniFile::LoadLines() {
  std::string bytes;
  lastOpenResult_ = ReadFileBytes(fileName_, bytes);
  if (lastOpenResult_) lines_ = SplitLines(bytes);
  return lastOpenResult_;
}

bool CIniFile::SaveLines() {
  std::size_t total = 0;
  for (const auto& line : lines_) total += line.size() + kLineEnd.size();
  std::string bytes;
  bytes.reserve(total);
  for (const auto& line : lines_) {
    bytes += line;
    bytes += kLineEnd;
  }
  lastOpenResult_ = ReplaceFileBytes(fileName_, bytes);
  return lastOpenResult_;
}

std::string CIniFile::GetRawString(std::string_view section, std::string_view key) {
  if (!LoadLines()) return std::string(kUnreadableMarker);
  const auto header = FindHeader(lines_, section);
  if (header == kNotFound) return Missing();
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines_[i]);
    if (text.empty() || IsHeader(text)) return Missing();
    const auto line = SplitKeyLine(text);
    if (line.key != key) continue;
    return line.value.empty() ? Missing() : std::string(line.value);
  }
  return Missing();
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, int& status) {
  auto text = GetRawString(section, key);
  status = IniStatusOf(text);
  return text;
}

int CIniFile::GetInt(std::string_view section, std::string_view key) {
  int status = kOk;
  const auto text = GetString(section, key, status);
  return status != kOk ? status : AtoiText(text);
}

std::string CIniFile::GetRawToken(std::string_view section, std::string_view key,
                                  std::string_view separator, int& position) {
  if (!LoadLines()) return std::string(kUnreadableMarker);
  const auto header = FindHeader(lines_, section);
  if (header == kNotFound) return Missing();
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines_[i]);
    if (text.empty()) continue;
    if (IsHeader(text)) return Missing();
    const auto line = SplitKeyLine(text);
    if (line.key == key) return TokenStep(line.value, separator, position);
  }
  return Missing();
}

std::string CIniFile::GetToken(std::string_view section, std::string_view key,
                               std::string_view separator, int& position, int& status) {
  auto text = GetRawToken(section, key, separator, position);
  status = IniStatusOf(text);
  return text;
}

void CIniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  std::string newLine;
  newLine.reserve(key.size() + 1 + value.size());
  newLine.append(key).append("=").append(value);

  const auto header = FindHeader(lines_, section);
  if (header == kNotFound) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(newLine));
    return;
  }
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    const auto text = TrimLeadingBlanks(lines_[i]);
    if (text.empty()) continue;
    if (IsHeader(text)) {
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), std::move(newLine));
      return;
    }
    if (SplitKeyLine(text).key == key) {
      lines_[i] = std::move(newLine);
      return;
    }
  }
  lines_.push_back(std::move(newLine));
}

void CIniFile::DeleteSection(std::string_view section) {
  const auto header = FindHeader(lines_, section);
  if (header == kNotFound) return;
  auto end = header + 1;
  while (end < lines_.size() && !IsHeader(TrimLeadingBlanks(lines_[end]))) ++end;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

void CIniFile::RenameSection(std::string_view oldName, std::string_view newName) {
  const auto header = FindHeader(lines_, oldName);
  if (header == kNotFound) return;
  lines_[header] = "[" + std::string(newName) + "]";
}

bool CIniFile::StoreString(std::string_view section, std::string_view key, std::string_view value) {
  SetString(section, key, value);
  return SaveLines();
}

bool CIniFile::StoreInt(std::string_view section, std::string_view key, int value) {
  return StoreString(section, key, std::to_string(value));
}

bool CIniFile::RenameSectionAndSave(std::string_view oldName, std::string_view newName) {
  RenameSection(oldName, newName);
  return SaveLines();
}

int IniStatusOf(std::string_view text) {
  if (text == CIniFile::kUnreadableMarker) return CIniFile::kUnreadable;
  if (text == CIniFile::kMissingMarker) return CIniFile::kMissing;
  return CIniFile::kOk;
}

}  // namespace plakor
