/*
 * Typed access to the ad configuration file through one CIniFile: getters read a key from an ad
 * section [pic-N] or from the system section, and setters store one key each. Changes that touch
 * several keys (StoreEdits, StoreSpeeds, the program_no list edits, DeleteAd) first load the file,
 * then check and edit the in-memory lines without reloading, and save once, so ad_version can be
 * advanced in that same save. An EntryIdentity passed to a write is checked against those freshly
 * read lines, and the write is refused with kEntryChanged when [pic-N] no longer matches it.
 * program_no is a comma-separated list whose empty pieces are skipped.
 */
#include "plakor/config/AdConfigFile.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/IniLines.h"
#include "plakor/config/IniText.h"

namespace plakor {
namespace {

using adkey::AdSectionName;
using adkey::kSystemSection;

// Separator of the program_no list.
constexpr char kSeparator = ',';

// Half-open byte range [start, end) of one piece; end is the separator's position or the list's
// size.
struct Piece {
  std::size_t start;
  std::size_t end;
};

// Next non-empty piece at or after `from`, split at "," as strtok does.
std::optional<Piece> NextPiece(std::string_view list, std::size_t from) {
  while (from < list.size() && list[from] == kSeparator) ++from;
  // Example ",,12,,3": from 0 the two leading commas are skipped, giving [2,4) "12"; from 4 it
  // gives [6,7) "3"; from 7 nothing is left.
  if (from >= list.size()) return std::nullopt;
  auto end = list.find(kSeparator, from);
  if (end == std::string_view::npos) end = list.size();
  return Piece{from, end};
}

// The number a piece reads as, which is what adding and removing compare with the channel
// position.
int PieceValue(std::string_view list, Piece piece) {
  return AtoiText(list.substr(piece.start, piece.end - piece.start));
}

}  // namespace

// Any status but kOk collapses to the empty text, so callers cannot tell an unreadable file from a
// missing key here.
std::string AdConfigFile::GetAdText(int n, std::string_view key) {
  int status = CIniFile::kOk;
  auto text = ini_.GetString(AdSectionName(n), key, status);
  return status == CIniFile::kOk ? text : std::string();
}

std::string AdConfigFile::GetAdPath(int n) { return GetAdText(n, adkey::kPath); }
std::string AdConfigFile::GetAdName(int n) { return GetAdText(n, adkey::kName); }
std::string AdConfigFile::GetAdText1(int n) { return GetAdText(n, adkey::kText1); }
std::string AdConfigFile::GetAdText2(int n) { return GetAdText(n, adkey::kText2); }
std::string AdConfigFile::GetProgramNo(int n) { return GetAdText(n, adkey::kProgramNo); }

// These pass GetInt's result straight through, so a caller must rule out the -1 and -2 codes
// before using the value as a type, position or duration.
int AdConfigFile::GetAdvType(int n) { return ini_.GetInt(AdSectionName(n), adkey::kAdvType); }
int AdConfigFile::GetStbType(int n) { return ini_.GetInt(AdSectionName(n), adkey::kStbType); }
int AdConfigFile::GetDuration(int n) { return ini_.GetInt(AdSectionName(n), adkey::kDuration); }
int AdConfigFile::GetPosX(int n) { return ini_.GetInt(AdSectionName(n), adkey::kPosX); }
int AdConfigFile::GetPosY(int n) { return ini_.GetInt(AdSectionName(n), adkey::kPosY); }
int AdConfigFile::GetSendSpeed() { return ini_.GetInt(kSystemSection, adkey::kSendSpeed); }
int AdConfigFile::GetTsSpeed() { return ini_.GetInt(kSystemSection, adkey::kTsSpeed); }
int AdConfigFile::GetBitrate() { return ini_.GetInt(kSystemSection, adkey::kBitrate); }
// Read as text rather than through GetInt, so a stored -1 or -2 is not mistaken for an error code.
std::optional<int> AdConfigFile::GetStoredBitrate() {
  int status = CIniFile::kOk;
  const std::string text = ini_.GetString(kSystemSection, adkey::kBitrate, status);
  if (status != CIniFile::kOk) return std::nullopt;
  return AtoiText(text);
}

int AdConfigFile::GetAdVersion() { return ini_.GetInt(kSystemSection, adkey::kAdVersion); }

// Unlike GetStoredBitrate, status is not checked: whatever text comes back is parsed as is.
int AdConfigFile::GetTotalPic() {
  int status = CIniFile::kOk;
  return AtoiText(ini_.GetString(kSystemSection, adkey::kTotalPic, status));
}

// Each setter is a save of its own, so several in a row are not one atomic change; StoreEdits
// groups keys into one save.
bool AdConfigFile::SetAdPath(int n, std::string_view text) {
  return ini_.StoreString(AdSectionName(n), adkey::kPath, text);
}
bool AdConfigFile::SetAdName(int n, std::string_view text) {
  return ini_.StoreString(AdSectionName(n), adkey::kName, text);
}
bool AdConfigFile::SetAdText1(int n, std::string_view text) {
  return ini_.StoreString(AdSectionName(n), adkey::kText1, text);
}
bool AdConfigFile::SetAdText2(int n, std::string_view text) {
  return ini_.StoreString(AdSectionName(n), adkey::kText2, text);
}
bool AdConfigFile::SetAdvType(int n, int value) {
  return ini_.StoreInt(AdSectionName(n), adkey::kAdvType, value);
}
bool AdConfigFile::SetPicType(int n, int value) {
  return ini_.StoreInt(AdSectionName(n), adkey::kPicType, value);
}
bool AdConfigFile::SetStbType(int n, int value) {
  return ini_.StoreInt(AdSectionName(n), adkey::kStbType, value);
}
bool AdConfigFile::SetDuration(int n, int value) {
  return ini_.StoreInt(AdSectionName(n), adkey::kDuration, value);
}
bool AdConfigFile::SetPosX(int n, int value) {
  return ini_.StoreInt(AdSectionName(n), adkey::kPosX, value);
}
bool AdConfigFile::SetPosY(int n, int value) {
  return ini_.StoreInt(AdSectionName(n), adkey::kPosY, value);
}
bool AdConfigFile::SetTotalPic(int value) {
  return ini_.StoreInt(kSystemSection, adkey::kTotalPic, value);
}
bool AdConfigFile::SetSendSpeed(int value) {
  return ini_.StoreInt(kSystemSection, adkey::kSendSpeed, value);
}
bool AdConfigFile::SetTsSpeed(int value) {
  return ini_.StoreInt(kSystemSection, adkey::kTsSpeed, value);
}
bool AdConfigFile::SetBitrate(int value) {
  return ini_.StoreInt(kSystemSection, adkey::kBitrate, value);
}
bool AdConfigFile::SetAdVersion(int value) {
  return ini_.StoreInt(kSystemSection, adkey::kAdVersion, value);
}

int AdConfigFile::NextAdVersion(int current) {
  // A value that does not fit (missing, negative, hand-edited) went out as 0:
  // the next one is 1. Compare before adding so that INT_MAX cannot overflow.
  if (current < 0 || current >= kVersionCount) current = 0;
  // Examples: 5 gives 6, 31 gives 0, -2 and 40 give 1, and INT_MAX is reset to 0 first and also
  // gives 1.
  return current == kVersionCount - 1 ? 0 : current + 1;
}

// Read and write are separate file operations here, not the single save that bumpVersion gives
// StoreEdits.
bool AdConfigFile::BumpAdVersion() { return SetAdVersion(NextAdVersion(GetAdVersion())); }

// Works on the lines already held, with no reload, so it sees what the last load and any SetString
// since have left.
std::optional<std::string_view> AdConfigFile::ValueInLines(std::string_view section,
                                                           std::string_view key) const {
  const auto& lines = ini_.Lines();
  const auto header = inilines::FindHeader(lines, section);
  if (header == inilines::kNotFound) return std::nullopt;
  const auto place = inilines::FindKeyLine(lines, header, key);
  if (!place.found) return std::nullopt;
  return inilines::SplitKeyLine(TrimLeadingBlanks(lines[place.index])).value;
}

// Does not reload: a caller must load the file first so that the check and the following edits see
// the same lines.
bool AdConfigFile::LinesHoldEntry(const EntryIdentity& identity) const {
  const std::string section = AdSectionName(identity.number);
  const auto& lines = ini_.Lines();
  const auto header = inilines::FindHeader(lines, section);
  if (header == inilines::kNotFound) return false;
  // Read as the catalogue reads them: a missing key is the empty text.
  const auto valueOf = [&](std::string_view key) {
    const std::string value = inilines::ValueAfter(lines, header, key);
    // A missing key counts as the empty text, so an identity with an empty name matches a section
    // that has no name line.
    return value == CIniFile::kMissingMarker ? std::string() : value;
  };
  if (valueOf(adkey::kPath) != identity.path || valueOf(adkey::kName) != identity.name) return false;
  // Without keys only path and name are compared; with keys the whole section body must match line
  // for line.
  return !identity.keys || inilines::SectionBody(lines, header) == *identity.keys;
}

std::optional<std::vector<std::string>> AdConfigFile::EntryKeysInLines(int n) const {
  const auto& lines = ini_.Lines();
  const auto header = inilines::FindHeader(lines, AdSectionName(n));
  if (header == inilines::kNotFound) return std::nullopt;
  return inilines::SectionBody(lines, header);
}

EntryIdentity AdConfigFile::ReadIdentity(int n) {
  ini_.LoadLines();
  return IdentityInLines(n);
}

EntryIdentity AdConfigFile::IdentityInLines(int n) const {
  // When the section is missing, the identity has no keys and empty path and name, and
  // LinesHoldEntry refuses it because the header is not found.
  EntryIdentity identity{n, {}, {}, EntryKeysInLines(n)};
  const auto& lines = ini_.Lines();
  const auto header = inilines::FindHeader(lines, AdSectionName(n));
  if (header == inilines::kNotFound) return identity;
  const auto valueOf = [&](std::string_view key) {
    const std::string value = inilines::ValueAfter(lines, header, key);
    return value == CIniFile::kMissingMarker ? std::string() : value;
  };
  identity.path = valueOf(adkey::kPath);
  identity.name = valueOf(adkey::kName);
  return identity;
}

// Keys are compared by their whole line, spacing included. Example: before {"path=a", "name=x"},
// after {"name=y", "path=a", "dur=0"}: path is the same, name differs and dur is new, giving
// {"name", "dur"}.
std::vector<std::string> ChangedKeysOf(const std::vector<std::string>& before,
                                       const std::vector<std::string>& after) {
  const auto valuesOf = [](const std::vector<std::string>& body) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& line : body) {
      const auto split = inilines::SplitKeyLine(TrimLeadingBlanks(line));
      values.emplace_back(std::string(split.key), line);
    }
    return values;
  };
  const auto was = valuesOf(before);
  const auto now = valuesOf(after);
  std::vector<std::string> changed;
  const auto note = [&changed](const std::string& key) {
    if (std::find(changed.begin(), changed.end(), key) == changed.end()) changed.push_back(key);
  };
  const auto lineOf = [](const auto& values, const std::string& key) -> const std::string* {
    for (const auto& [k, line] : values) {
      if (k == key) return &line;
    }
    return nullptr;
  };
  // The first pass notes keys that were removed or whose line changed; the second notes keys that
  // appear only afterwards; note keeps each key once.
  for (const auto& [key, line] : was) {
    const std::string* other = lineOf(now, key);
    if (other == nullptr || *other != line) note(key);
  }
  for (const auto& [key, line] : now) {
    if (lineOf(was, key) == nullptr) note(key);
  }
  return changed;
}

// No version bump, and a value equal as text to what is stored is not rewritten, so a stored "07"
// still counts as differing from 7.
StoreResult AdConfigFile::StoreSpeeds(int sendSpeed, int tsSpeed, int bitrate) {
  const std::string system(kSystemSection);
  const std::vector<KeyEdit> edits = {{system, std::string(adkey::kSendSpeed), std::to_string(sendSpeed)},
                                      {system, std::string(adkey::kTsSpeed), std::to_string(tsSpeed)},
                                      {system, std::string(adkey::kBitrate), std::to_string(bitrate)}};
  return StoreEdits(edits, EditRule::kOnlyDifferent, false);
}

StoreResult AdConfigFile::StoreEdits(std::span<const KeyEdit> edits, EditRule rule,
                                     bool bumpVersion, const EntryIdentity* expect) {
  // Every lookup reloads the file, so the version is read first and the
  // edits then work on the lines that read left.
  const int version = bumpVersion ? GetAdVersion() : 0;
  // With a bump, GetAdVersion has already loaded the file; without one, it is loaded here, so
  // either way the checks below see fresh lines.
  if (!bumpVersion) ini_.LoadLines();
  // Refused before any edit when the last read does not allow a save, so nothing in memory is
  // changed.
  if (!ini_.LastReadAllowsSave()) return StoreResult::kSaveFailed;
  if (expect != nullptr && !LinesHoldEntry(*expect)) return StoreResult::kEntryChanged;
  bool changed = false;
  for (const KeyEdit& edit : edits) {
    // ValueInLines sees earlier edits of this loop, so a second edit of the same key is compared
    // with the first one's value.
    if (rule == EditRule::kOnlyDifferent && ValueInLines(edit.section, edit.key) == edit.value) {
      continue;
    }
    ini_.SetString(edit.section, edit.key, edit.value);
    changed = true;
  }
  // Nothing differed: no save and no version bump.
  if (!changed) return StoreResult::kUnchanged;
  // The version was read before the edits, and it is set after them, so an edit of ad_version
  // itself is overwritten by the bump.
  if (bumpVersion) {
    ini_.SetString(kSystemSection, adkey::kAdVersion, std::to_string(NextAdVersion(version)));
  }
  return ini_.SaveLines() ? StoreResult::kWritten : StoreResult::kSaveFailed;
}

// No reload: the version and the list both come from the lines the caller just read.
StoreResult AdConfigFile::StoreProgramNo(int n, const std::string& list, bool bumpVersion) {
  // The lines are those the list was read from: version and list in one save.
  if (bumpVersion) {
    const auto version = ValueInLines(kSystemSection, adkey::kAdVersion);
    const int current = version ? AtoiText(*version) : CIniFile::kMissing;
    ini_.SetString(kSystemSection, adkey::kAdVersion, std::to_string(NextAdVersion(current)));
  }
  // A failed SetString returns before saving, so a version set just above stays in memory only.
  if (!ini_.SetString(AdSectionName(n), adkey::kProgramNo, list)) return StoreResult::kSaveFailed;
  return ini_.SaveLines() ? StoreResult::kWritten : StoreResult::kSaveFailed;
}

StoreResult AdConfigFile::AddProgramNo(int n, int channelPosition, const EntryIdentity* expect,
                                      bool bumpVersion) {
  // Ad numbers start at 1, so n of 0 or less stores nothing.
  if (n <= 0) return StoreResult::kUnchanged;
  // This get loads the file, so the checks and the append below work on fresh lines; a missing key
  // gives the empty list.
  auto list = GetProgramNo(n);
  if (!ini_.LastReadAllowsSave()) return StoreResult::kSaveFailed;
  if (expect != nullptr && !LinesHoldEntry(*expect)) return StoreResult::kEntryChanged;
  for (auto piece = NextPiece(list, 0); piece; piece = NextPiece(list, piece->end)) {
    if (PieceValue(list, *piece) == channelPosition) return StoreResult::kUnchanged;
  }
  // Example: "3,,5" with position 5 is already there and stays unchanged; with 7 it becomes
  // "3,,5,7"; an empty list becomes "7".
  if (!list.empty()) list += kSeparator;
  list += std::to_string(channelPosition);
  return StoreProgramNo(n, list, bumpVersion);
}

StoreResult AdConfigFile::RemoveProgramNo(int n, int channelPosition, const EntryIdentity* expect,
                                         bool bumpVersion) {
  int status = CIniFile::kOk;
  // Read with its status so that a missing key is told apart from an empty one and gives
  // kUnchanged below.
  auto list = ini_.GetString(AdSectionName(n), adkey::kProgramNo, status);
  if (!ini_.LastReadAllowsSave()) return StoreResult::kSaveFailed;
  // Readability and identity are checked before the missing-key case, so a changed entry reports
  // kEntryChanged even when there is nothing to remove.
  if (expect != nullptr && !LinesHoldEntry(*expect)) return StoreResult::kEntryChanged;
  if (status != CIniFile::kOk) return StoreResult::kUnchanged;
  // Only the first matching piece is removed; a duplicate of it stays.
  for (auto piece = NextPiece(list, 0); piece; piece = NextPiece(list, piece->end)) {
    if (PieceValue(list, *piece) != channelPosition) continue;
    if (const auto next = NextPiece(list, piece->end)) {
      // The separators after the removed piece go with it.
      list.erase(piece->start, next->start - piece->start);
    } else {
      // Example: removing 7 from "3,5,7" gives piece [4,5), the cut steps back over the comma at
      // 3, leaving "3,5"; removing 3 from "3,5" erases [0,2), leaving "5".
      auto cut = piece->start;
      if (cut > 0 && list[cut - 1] == kSeparator) --cut;
      list.resize(cut);
    }
    return StoreProgramNo(n, list, bumpVersion);
  }
  return StoreResult::kUnchanged;
}

// A header is counted only when AdSectionName would produce that exact name from its number, so
// for example a zero-padded number is skipped.
int AdConfigFile::HighestAdSection() const {
  int highest = 0;
  for (const auto& line : ini_.Lines()) {
    const auto name = HeaderNameOf(line);
    if (!name || !name->starts_with(adkey::kAdSectionPrefix)) continue;
    const int number = AtoiText(name->substr(adkey::kAdSectionPrefix.size()));
    if (number > highest && AdSectionName(number) == *name) highest = number;
  }
  return highest;
}

bool AdConfigFile::DeleteAd(int n, const EntryIdentity* expect) {
  // Ad numbers start at 1.
  if (n < 1) return false;
  int status = CIniFile::kOk;
  // Also loads the lines the edits below work on.
  const int total = AtoiText(ini_.GetString(kSystemSection, adkey::kTotalPic, status));
  // Only an unreadable file is refused here; a missing total_pic reads as 0.
  if (status == CIniFile::kUnreadable) return false;
  if (expect != nullptr && !LinesHoldEntry(*expect)) return false;
  // Every edit is made in memory and the file is written once, so an
  // interruption leaves either the old catalogue or the new one, never a
  // half-renumbered one.
  ini_.DeleteSection(AdSectionName(n));
  // Renaming a section that does not exist changes nothing, so the walk may
  // stop at the highest existing one; a hand-edited huge total_pic then
  // cannot make it run for ages.
  const int last = std::min(total, HighestAdSection());
  // k is long long so that n + 1 cannot overflow when n is INT_MAX. Renaming in increasing order
  // means each target name was freed by the step before, starting with the deleted [pic-n].
  for (long long k = static_cast<long long>(n) + 1; k <= last; ++k) {
    const auto from = static_cast<int>(k);
    // Example: n = 2 with sections 1..4 and total_pic 4: [pic-2] is deleted, 3 becomes 2, 4
    // becomes 3, and total_pic becomes 3.
    ini_.RenameSection(AdSectionName(from), AdSectionName(from - 1));
  }
  // INT_MIN is kept as is, since subtracting 1 from it would overflow.
  ini_.SetString(kSystemSection, adkey::kTotalPic,
                 std::to_string(total == INT_MIN ? total : total - 1));
  return ini_.SaveLines();
}

}  // namespace plakor
