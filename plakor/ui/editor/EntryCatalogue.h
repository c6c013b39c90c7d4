#pragma once

#include <string>

namespace plakor::ui {

// What the ad editor's Open needs of the catalogue pane.
class EntryCatalogue {
 public:
  virtual ~EntryCatalogue() = default;
  // Gives the item of entry n the label `name`; false when no item has n.
  virtual bool RelabelEntry(int n, const std::string& name) = 0;
  // Adds an entry of `adType` for the picture and stores its keys,
  // total_pic and the version bump in one save; false when nothing was added.
  virtual bool AddEntryFromPicture(const std::string& name, const std::string& path, int adType) = 0;
};

}  // namespace plakor::ui
