#include "common/files/StatusFile.h"

#include "common/files/BoundedFileReader.h"
#include "common/files/OwnFolder.h"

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

namespace {

std::pair<std::string, std::string> FolderAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

SaveOutcome WriteStatusFile(const std::string& path, const StatusFields& fields) {
  const auto [folder, name] = FolderAndName(path);
  return OwnFolder(folder).Save(name, FormatStatus(fields), 0644);
}

std::optional<StatusFields> ReadStatusFile(const std::string& path) {
  const auto [folder, name] = FolderAndName(path);
  std::string text;
  if (!OwnFolder(folder).Read(name, kMaxStatusBytes, text).Ok()) return std::nullopt;
  return ParseStatus(text);
}

std::string DescribePublishedStatus(const std::optional<StatusFields>& fields) {
  if (!fields) return "The sending process has not said what it sends yet";
  const std::string pid = StatusValue(*fields, "pid");
  if (StatusValue(*fields, "state") == "stopped")
    return "The sending process " + pid + " stopped: nothing is being sent";
  return "Sent by process " + pid + ": " + StatusValue(*fields, "status");
}

}  // namespace files
