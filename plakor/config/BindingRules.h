#pragma once

#include <string>
#include <vector>

#include "plakor/config/AdCatalogue.h"
#include "plakor/config/AdConfigFile.h"

namespace plakor {

// The rules of the entry a window's panes are bound to: whether it may be
// written, and how the binding follows the file after someone else changed it.

// Why the bound entry may not be written now.
enum class WriteBlock {
  kNone,                 // it may
  kNothingBound,         // no ad is selected, or a new one is being added
  kCatalogueUnreadable,  // the file could not be read: nothing is written until it can
};

// `boundNumber` is the N of [pic-N], 0 or below when none is bound.
WriteBlock EntryWriteBlock(int boundNumber, CatalogueState state);

// Where the bound entry stands in a fresh reading of the file.
struct EntryFollow {
  enum class Kind {
    kSame,     // its lines are those the window read and showed: nothing to do
    kChanged,  // moved or changed elsewhere: the window shows the file from now on
    kRemoved,  // no entry of the file is it any more
  };
  Kind kind = Kind::kSame;
  bool moved = false;                    // its number is another one now
  std::vector<std::string> changedKeys;  // the keys whose lines differ from the snapshot
  EntryIdentity now;                     // kChanged: the new snapshot, keys included
};

// Finds the ad of `snapshot` in `fresh` (by all of its keys first, so of
// two ads sharing a picture and a name the one it was stays found) and
// says what changed. A snapshot without keys is always taken afresh.
EntryFollow FollowEntry(const EntryIdentity& snapshot, const CatalogueView& fresh);

}  // namespace plakor
