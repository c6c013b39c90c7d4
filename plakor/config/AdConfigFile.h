#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plakor/config/AdCodes.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"

namespace plakor {

// Outcome of a store into the file (StoreEdits, a program_no list change),
// so that a window can tell the operator.
enum class StoreResult {
  kWritten,        // something changed and the file was saved
  kUnchanged,      // nothing differed; nothing written
  kSaveFailed,     // the file could not be written; the old file stays whole
  kEntryChanged,   // [pic-N] no longer holds the expected entry; nothing written
};

// One key of one section, for StoreEdits.
struct KeyEdit {
  std::string section;
  std::string key;
  std::string value;
};

enum class EditRule {
  kAlways,         // every edit is stored
  kOnlyDifferent,  // an edit whose key already holds that text is left out
};

// What a window believes [pic-N] holds: writes to the entry check it first,
// so an edit never lands on an entry that was renumbered meanwhile. With
// `keys`, the check covers every line of the section as the window read
// and showed it, so a change made elsewhere is never written over.
struct EntryIdentity {
  int number = 0;
  std::string path;
  std::string name;
  std::optional<std::vector<std::string>> keys = std::nullopt;
};

// The keys whose lines differ between two readings of one section, in the
// order they first appear; for saying what someone else changed.
std::vector<std::string> ChangedKeysOf(const std::vector<std::string>& before,
                                       const std::vector<std::string>& after);

// The ad configuration file: typed accessors over one CIniFile. Every get
// reads the file afresh; every set stores at once and returns whether the
// file could be written. n is the 1-based ad number of section "pic-n".
class AdConfigFile {
 public:
  static constexpr std::string_view kFileName = kConfigFileName;
  static constexpr int kVersionCount = 32;  // ad_version runs 0..31, then wraps

  void SetFileName(std::string path) { ini_.SetFileName(std::move(path)); }
  const std::string& FileName() const { return ini_.FileName(); }
  // For the operations that work on sections directly.
  CIniFile& Ini() { return ini_; }

  // Texts: the empty text when the file is unreadable or the key missing/empty.
  std::string GetAdPath(int n);
  std::string GetAdName(int n);
  std::string GetAdText1(int n);
  std::string GetAdText2(int n);
  std::string GetProgramNo(int n);

  // Integers: -1 when the file is unreadable, -2 when the key is missing/empty.
  int GetAdvType(int n);
  int GetStbType(int n);
  int GetDuration(int n);
  int GetPosX(int n);
  int GetPosY(int n);
  int GetSendSpeed();
  int GetTsSpeed();
  int GetBitrate();
  // bitrate as written (atoi of the text); none when the key is missing or
  // empty or the file unreadable, so a stored -1 is told apart from none.
  std::optional<int> GetStoredBitrate();
  int GetAdVersion();
  // total_pic as the catalogue reads it: atoi of the text, so missing or
  // unreadable counts as 0 ads.
  int GetTotalPic();

  bool SetAdPath(int n, std::string_view text);
  bool SetAdName(int n, std::string_view text);
  bool SetAdText1(int n, std::string_view text);
  bool SetAdText2(int n, std::string_view text);
  bool SetAdvType(int n, int value);
  bool SetPicType(int n, int value);
  bool SetPicType(int n, PictureType type) { return SetPicType(n, CodeOf(type)); }
  bool SetStbType(int n, int value);
  bool SetDuration(int n, int value);
  bool SetPosX(int n, int value);
  bool SetPosY(int n, int value);
  bool SetTotalPic(int value);
  bool SetSendSpeed(int value);
  bool SetTsSpeed(int value);
  bool SetBitrate(int value);
  bool SetAdVersion(int value);

  // Stores ad_version + 1, or 0 when that passes 31. A missing value or one
  // outside 0..31 goes out as 0, so the bump stores 1.
  bool BumpAdVersion();
  // The version that follows `current` (the bump's rule).
  static int NextAdVersion(int current);

  // Applies several key changes with a single save, so one operator action
  // never leaves half of its keys behind. With `bumpVersion`, ad_version
  // advances in that same save, and only when something was written. Under
  // kOnlyDifferent a missing key differs from every text, the empty one too.
  // With `expect`, nothing is written unless [pic-N] of the file just read
  // holds that path and name (kEntryChanged).
  StoreResult StoreEdits(std::span<const KeyEdit> edits, EditRule rule, bool bumpVersion,
                         const EntryIdentity* expect = nullptr);
  // Whether [pic-N] of the lines last read holds that path and name (and,
  // when the identity has them, those very key lines).
  bool LinesHoldEntry(const EntryIdentity& identity) const;
  // The lines of [pic-N] in the lines last read or saved; none when the
  // section is not there.
  std::optional<std::vector<std::string>> EntryKeysInLines(int n) const;
  // Entry n as the file holds it now, keys included.
  EntryIdentity ReadIdentity(int n);
  // Entry n as the lines last read or saved hold it: what a window just
  // saved is the snapshot its next write is checked against.
  EntryIdentity IdentityInLines(int n) const;

  // send_speed, ts_speed and bitrate in one save, on the file as it is now.
  StoreResult StoreSpeeds(int sendSpeed, int tsSpeed, int bitrate);

  // Appends the channel position to program_no unless a piece already reads
  // as that number. Only for n > 0.
  // With `expect`, refused (kEntryChanged, nothing written) unless [pic-N]
  // still holds that entry; the version bump goes into the same save.
  StoreResult AddProgramNo(int n, int channelPosition, const EntryIdentity* expect = nullptr,
                           bool bumpVersion = false);
  // Removes the first piece that reads as the channel position.
  StoreResult RemoveProgramNo(int n, int channelPosition, const EntryIdentity* expect = nullptr,
                              bool bumpVersion = false);

  // Removes ad n and closes the gap: deletes [pic-n], renames each later
  // [pic-k] to [pic-(k-1)] in increasing k and sets total_pic - 1, all in
  // memory, then saves once (one atomic replace). Refuses n < 1 and an
  // unreadable file. Returns whether the save worked.
  bool DeleteAd(int n, const EntryIdentity* expect = nullptr);

 private:
  std::string GetAdText(int n, std::string_view key);
  StoreResult StoreProgramNo(int n, const std::string& list, bool bumpVersion);
  // Highest k with a [pic-k] header in the current line list, 0 if none.
  int HighestAdSection() const;
  // Value of the key line SetString would replace, from the current line
  // list (no reload); none when there is no such line.
  std::optional<std::string_view> ValueInLines(std::string_view section,
                                               std::string_view key) const;

  CIniFile ini_;
};

}  // namespace plakor
