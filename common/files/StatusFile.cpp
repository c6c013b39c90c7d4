#include "common/files/StatusFile.h"

#include "common/files/BoundedFileReader.h"

namespace files {

std::string FormatStatus(const StatusFields& fields) {
  std::string text;
  for (const auto& [key, value] : fields) {
    text += key;
    text += '=';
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
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto eq = line.find('=');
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

SaveOutcome WriteStatusFile(const std::string& path, const StatusFields& fields) {
  return SaveFileAtomically(path, FormatStatus(fields), 0644);
}

std::optional<StatusFields> ReadStatusFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, kMaxStatusBytes, text).Ok()) return std::nullopt;
  return ParseStatus(text);
}

}  // namespace files
