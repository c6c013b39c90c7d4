#pragma once

#include <string>

namespace plakor::ui {

// What the ad editor's Open needs of the catalogue pane.
class EntryCatalogue {
 public:
  virtual ~EntryCatalogue() = default;
  // The item of entry n, under whichever type node, takes the label of its
  // new picture; the editor stores path and name in its own save. False
  // when no item has n.
  virtual bool ReplaceEntryPicture(int n, const std::string& name) = 0;
  // Adds an entry of `adType` for the picture and stores its keys,
  // total_pic and the version bump in one save; false when nothing was added.
  virtual bool AddEntryFromPicture(const std::string& name, const std::string& path, int adType) = 0;
};

}  // namespace plakor::ui
