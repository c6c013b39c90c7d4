/*
 * Implements CIniFile over an in-memory line list. Getters reload the file before each lookup,
 * SetString and the section edits change only lines_, and the Store methods follow an edit with
 * SaveLines. The result of the last read is kept, so SaveLines refuses to write over a file that
 * failed to read for any reason other than being missing. Lookups return marker texts on failure,
 * and IniStatusOf maps them to status codes.
 */
#include "plakor/config/CIniFile.h"

#include "plakor/config/FileBytes.h"
#include "plakor/config/IniLines.h"
#include "plakor/config/IniText.h"

namespace plakor {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
using inilines::FindHeader;
using inilines::FindKeyLine;
using inilines::IsHeader;
using inilines::kNotFound;

// A line break inside a section name, key or value would split its line
// and change the file's structure.
bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

bool CIniFile::LoadLines() {
  std::string bytes;
  lastRead_ = ReadDataFile(fileName_, bytes);
  lastOpenResult_ = lastRead_.Ok();
  // lines_ is replaced only on a good read, so after a failed reload later edits work on the
  // previous lines.
  if (lastOpenResult_) lines_ = inilines::SplitLines(bytes);
  return lastOpenResult_;
}

// A missing file may be created by a save; any other read failure blocks saving.
bool CIniFile::LastReadAllowsSave() const { return lastRead_.Ok() || OnlyMissing(lastRead_); }

std::string CIniFile::LastProblem() const {
  // A read problem is reported before a save problem.
  if (!LastReadAllowsSave()) return lastRead_.Describe(fileName_);
  if (!lastSave_.Ok()) return lastSave_.Describe(fileName_);
  return {};
}

bool CIniFile::SaveLines() {
  if (!LastReadAllowsSave()) {
    lastOpenResult_ = false;
    return false;
  }
  std::size_t total = 0;
  // Sizing first lets the whole text be built with one allocation.
  for (const auto& line : lines_) total += line.size() + kLineEnd.size();
  std::string bytes;
  bytes.reserve(total);
  for (const auto& line : lines_) {
    bytes += line;
    bytes += kLineEnd;
  }
  lastSave_ = SaveDataFile(fileName_, bytes);
  lastOpenResult_ = lastSave_.Ok();
  return lastOpenResult_;
}

std::string CIniFile::GetRawString(std::string_view section, std::string_view key) {
  // A failed load yields the unreadable marker, whatever lines_ held.
  if (!LoadLines()) return std::string(kUnreadableMarker);
  return inilines::ValueAfter(lines_, FindHeader(lines_, section), key);
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, int& status) {
  auto text = GetRawString(section, key);
  status = IniStatusOf(text);
  return text;
}

int CIniFile::GetInt(std::string_view section, std::string_view key) {
  int status = kOk;
  const auto text = GetString(section, key, status);
  // Status codes are returned in place of the number: -1 unreadable, -2 missing or empty.
  return status != kOk ? status : AtoiText(text);
}

std::string CIniFile::GetRawToken(std::string_view section, std::string_view key,
                                  std::string_view separator, int& position) {
  if (!LoadLines()) return std::string(kUnreadableMarker);
  return inilines::TokenAfter(lines_, FindHeader(lines_, section), key, separator, position);
}

std::string CIniFile::GetToken(std::string_view section, std::string_view key,
                               std::string_view separator, int& position, int& status) {
  auto text = GetRawToken(section, key, separator, position);
  status = IniStatusOf(text);
  return text;
}

bool CIniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) return false;
  std::string newLine;
  newLine.reserve(key.size() + 1 + value.size());
  newLine.append(key).append("=").append(value);

  // Nothing is reloaded here, so the edit lands on the lines of the last LoadLines.
  const auto header = FindHeader(lines_, section);
  // An absent section is appended at the end, holding just this key.
  if (header == kNotFound) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(newLine));
    return true;
  }
  const auto place = FindKeyLine(lines_, header, key);
  if (place.found) {
    lines_[place.index] = std::move(newLine);
  } else {
    // When no line has the key, FindKeyLine's index says where a new line goes inside the section.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(place.index), std::move(newLine));
  }
  return true;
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
  // Only the header line is replaced; the key lines below it stay as they are.
  lines_[header] = "[" + std::string(newName) + "]";
}

bool CIniFile::StoreString(std::string_view section, std::string_view key, std::string_view value) {
  if (!SetString(section, key, value)) return false;
  return SaveLines();
}

bool CIniFile::StoreInt(std::string_view section, std::string_view key, int value) {
  return StoreString(section, key, std::to_string(value));
}

bool CIniFile::RenameSectionAndSave(std::string_view oldName, std::string_view newName) {
  // The lines are saved even when no section had the old name.
  RenameSection(oldName, newName);
  return SaveLines();
}

int IniStatusOf(std::string_view text) {
  // Markers compare by content, so a value whose text equals a marker gets that marker's status.
  if (text == CIniFile::kUnreadableMarker) return CIniFile::kUnreadable;
  if (text == CIniFile::kMissingMarker) return CIniFile::kMissing;
  return CIniFile::kOk;
}

}  // namespace plakor
