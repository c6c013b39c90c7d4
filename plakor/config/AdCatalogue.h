#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plakor/config/AdCodes.h"
#include "plakor/config/AdConfigFile.h"

namespace plakor {

// The catalogue's rules, shared by the tree, the editor and the channel
// pane: which entries are shown, the next ad number, the limits the sender
// holds, and the identity check every write to an entry makes first.

inline constexpr int kMaxCatalogueAds = 255;       // the sender sends ads 1..255 (table_id is 8 bits)
inline constexpr int kMaxEntriesOfSingleType = 2;  // "PowerOn Adv" and "Default Chn Adv" hold at most two
inline constexpr std::size_t kMaxPathBytes = 255;  // a longer path is not sent: a cut one names another file

// One entry as the tree shows it.
struct CatalogueEntry {
  int number = 0;     // the N of [pic-N]
  int adType = 0;     // 0..4
  std::string path;   // as stored
  std::string name;   // as stored (GBK); may be empty
  std::string label;  // the name, or the picture's file name when the name is empty
  std::vector<std::string> keys;  // the section's lines as read

  EntryIdentity Identity() const { return {number, path, name, keys}; }
  // What the tree shows: the keys it does not show leave an entry the same.
  bool operator==(const CatalogueEntry& other) const {
    return number == other.number && adType == other.adType && path == other.path && name == other.name &&
           label == other.label;
  }
};

enum class CatalogueState {
  kReadable,    // read: the tree shows the file
  kMissing,     // no file yet: an empty catalogue that the first change creates
  kUnreadable,  // exists but could not be read: shown as such, never written
};

// One reading of adv_config.ini, as the tree shows it.
struct CatalogueView {
  CatalogueState state = CatalogueState::kMissing;
  std::string problem;                  // kUnreadable: the file and the system's reason
  std::vector<CatalogueEntry> entries;  // by ad number
  int total = 0;                        // total_pic as read (0 when missing)
  int nextNumber = 1;                   // the number an Add would take now

  bool Writable() const { return state != CatalogueState::kUnreadable; }
  const CatalogueEntry* Find(int number) const;
  // The entry with this path and stored name, preferring `number`; for
  // keeping a selection across a renumbering made elsewhere. An identity
  // with keys prefers the entry whose lines are those very keys, so of two
  // entries that share a picture and a name the one it was stays found;
  // then the entry that differs from those keys by one key edited by hand.
  // Last, the entry at `number` with the same picture: renamed where it stands.
  const CatalogueEntry* FindLike(const EntryIdentity& identity) const;
  int CountOfType(AdType type) const;
};

// Why an Add may not happen.
enum class AddRefusal {
  kNone,
  kUnreadable,     // the file could not be read
  kCatalogueFull,  // the next number would be beyond 255
  kTypeFull,       // "PowerOn Adv" / "Default Chn Adv" already hold two
  kNoMenuType,     // not a type the catalogue adds to
  kPathTooLong,    // the picture's path is longer than 255 bytes
  kEmptyName,      // no name and no file name
  kSaveFailed,     // the file could not be written
};

struct AddOutcome {
  AddRefusal refusal = AddRefusal::kNone;
  int number = 0;  // the new entry's number when added
  bool Added() const { return refusal == AddRefusal::kNone; }
};

// The operator's words for each refusal.
std::string_view AddRefusalText(AddRefusal refusal);

// File name part of a path: after the last '/' or '\'; the whole path when
// it has neither.
std::string FileNameOf(std::string_view path);

// The entries of a parsed file. Entry N is shown when N <= total_pic, its
// section exists and its adv_type is 0..4; an empty name shows the file name
// of its path (the file keeps its empty name), so an entry in the file never
// vanishes from the tree.
CatalogueView ViewOfLines(const std::vector<std::string>& lines);
// The number a new entry takes: past total_pic and past every [pic-N]
// section, so it never inherits an existing section's keys.
int NextAdNumberOf(const std::vector<std::string>& lines);
// Whether an entry of `adType` may be added to `view` (file state, 255 ads,
// the two single-entry types).
AddRefusal CheckAdd(const CatalogueView& view, int adType);

class AdCatalogue {
 public:
  explicit AdCatalogue(AdConfigFile& config) : config_(config) {}

  // Reads the file once. Nothing is written.
  CatalogueView Read();
  // Adds an entry of `adType` for the picture: reads the file, takes the
  // next number from it, checks the limits, and stores path, name, adv_type,
  // pic_type, empty texts, position and duration 0, total_pic and the
  // version bump in one save.
  AddOutcome Add(int adType, std::string_view path, std::string_view name);

 private:
  AdConfigFile& config_;
};

}  // namespace plakor
