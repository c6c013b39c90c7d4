#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/AtomicFileSave.h"
#include "common/files/BoundedFileReader.h"

namespace plakor {

// The sender's own line-list INI reader and writer. The whole file is held
// as an ordered list of byte lines; every lookup reads the file afresh, every
// change edits the list, and only the store operations write it back.
// Texts are 8-bit bytes, never converted. Section names and keys compare
// byte for byte; the first section of a name and the first key line win;
// there are no comments.
class CIniFile {
 public:
  // Failure markers returned in place of a value, and the matching status codes.
  static constexpr std::string_view kUnreadableMarker = "error1";  // file cannot be read
  static constexpr std::string_view kMissingMarker = "error2";     // not found or empty
  static constexpr int kOk = 0;
  static constexpr int kUnreadable = -1;
  static constexpr int kMissing = -2;

  CIniFile() = default;
  virtual ~CIniFile() = default;

  const std::string& FileName() const { return fileName_; }
  // A new file: what the last load of another file said no longer applies.
  void SetFileName(std::string path) {
    fileName_ = std::move(path);
    lastRead_ = {};
  }

  // Reads the whole file (read-only, as bytes) into the line list: a line
  // ends at LF and a CR right before the LF is dropped. On failure the list
  // is left as it was. Returns whether the file could be read.
  bool LoadLines();
  // Writes every line followed by CR LF to a temporary file in the same
  // folder and renames it over the file, so no reader sees half a file.
  // Returns false (and leaves the old file intact) when that fails; the line
  // list keeps its changes either way. Never writes over what could not be
  // read: after a LoadLines that failed for any reason but a missing file,
  // nothing is saved until a load succeeds.
  bool SaveLines();
  // Whether the most recent LoadLines or SaveLines succeeded.
  bool LastOpenResult() const { return lastOpenResult_; }
  // Whether the most recent LoadLines read the file, or found none there.
  bool LastReadAllowsSave() const;
  // One line naming the file and the system's reason for the last failed
  // load or save; empty when both worked.
  std::string LastProblem() const;

  std::string GetRawString(std::string_view section, std::string_view key);
  std::string GetString(std::string_view section, std::string_view key, int& status);
  // C atoi of the value (out of range clamps to INT_MIN / INT_MAX);
  // -1 unreadable, -2 missing or empty.
  int GetInt(std::string_view section, std::string_view key);
  // Next piece of a separated value from `position` (start with 0); position
  // becomes -1 after the last piece. Unlike GetRawString, empty lines inside
  // the section do not end the search. A separator at index 0 of the value
  // is not a separator; position -1 returns the whole value; a position at
  // or past the end gives "error2" and is left as it was.
  std::string GetRawToken(std::string_view section, std::string_view key,
                          std::string_view separator, int& position);
  std::string GetToken(std::string_view section, std::string_view key,
                       std::string_view separator, int& position, int& status);

  // In-memory edits of the current line list. SetString refuses (false, no
  // change) a section, key or value holding CR or LF: it would break the line.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);
  void DeleteSection(std::string_view section);
  void RenameSection(std::string_view oldName, std::string_view newName);

  // Edit, then SaveLines. False when the edit is refused (nothing written)
  // or the save failed.
  bool StoreString(std::string_view section, std::string_view key, std::string_view value);
  bool StoreInt(std::string_view section, std::string_view key, int value);
  bool RenameSectionAndSave(std::string_view oldName, std::string_view newName);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::string fileName_ = "ini.ini";
  bool lastOpenResult_ = false;
  files::ReadOutcome lastRead_;
  files::SaveOutcome lastSave_;
  std::vector<std::string> lines_;
};

// Status code of a returned text: -1 for "error1", -2 for "error2", else 0.
int IniStatusOf(std::string_view text);

}  // namespace plakor
