/*
 * Builds the snapshot once: the bytes are split into lines, and each section name is mapped to the
 * line of its first header. Lookups then run the same inilines rules CIniFile uses on those stored
 * lines. A snapshot that could not be read answers every raw lookup with CIniFile's unreadable
 * marker. The Get forms derive a status from the returned text through IniStatusOf, and GetInt
 * parses a number only when that status is kOk.
 */
#include "plakor/config/IniSnapshot.h"

#include "plakor/config/CIniFile.h"
#include "plakor/config/FileBytes.h"
#include "plakor/config/IniLines.h"
#include "plakor/config/IniText.h"

namespace plakor {

IniSnapshot IniSnapshot::FromBytes(std::string_view bytes) {
  IniSnapshot snapshot;
  snapshot.readable_ = true;
  snapshot.lines_ = inilines::SplitLines(bytes);
  for (std::size_t i = 0; i < snapshot.lines_.size(); ++i) {
    if (const auto name = HeaderNameOf(snapshot.lines_[i])) {
      // try_emplace keeps the earliest index, which matches inilines::FindHeader's first-match
      // rule. Both readers therefore pick the same header when a section is named twice.
      snapshot.firstHeader_.try_emplace(std::string(*name), i);  // the first one wins
    }
  }
  return snapshot;
}

IniSnapshot IniSnapshot::FromFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return Unreadable();
  return FromBytes(bytes);
}

std::size_t IniSnapshot::HeaderOf(std::string_view section) const {
  // A std::string key is built because the map is keyed by std::string and does not support lookup
  // by string_view.
  const auto found = firstHeader_.find(std::string(section));
  return found == firstHeader_.end() ? inilines::kNotFound : found->second;
}

std::string IniSnapshot::GetRawString(std::string_view section, std::string_view key) const {
  if (!readable_) return std::string(CIniFile::kUnreadableMarker);
  return inilines::ValueAfter(lines_, HeaderOf(section), key);
}

std::string IniSnapshot::GetString(std::string_view section, std::string_view key,
                                   int& status) const {
  auto text = GetRawString(section, key);
  status = IniStatusOf(text);
  return text;
}

int IniSnapshot::GetInt(std::string_view section, std::string_view key) const {
  int status = CIniFile::kOk;
  const auto text = GetString(section, key, status);
  // On failure the status code itself is returned in place of a parsed number.
  return status != CIniFile::kOk ? status : AtoiText(text);
}

std::string IniSnapshot::GetRawToken(std::string_view section, std::string_view key,
                                     std::string_view separator, int& position) const {
  if (!readable_) return std::string(CIniFile::kUnreadableMarker);
  return inilines::TokenAfter(lines_, HeaderOf(section), key, separator, position);
}

std::string IniSnapshot::GetToken(std::string_view section, std::string_view key,
                                  std::string_view separator, int& position, int& status) const {
  auto text = GetRawToken(section, key, separator, position);
  status = IniStatusOf(text);
  return text;
}

}  // namespace plakor
