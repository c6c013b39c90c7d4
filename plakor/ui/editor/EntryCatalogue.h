#pragma once

#include <string>

namespace plakor::ui {

// What the ad editor needs of the catalogue pane.
class EntryCatalogue {
 public:
  virtual ~EntryCatalogue() = default;
  // The item of entry n, under whichever type node, takes the label of its
  // new picture and the path and name the editor stored. False when no
  // item has n.
  virtual bool ReplaceEntryPicture(int n, const std::string& name, const std::string& path) = 0;
  // Adds an entry of `adType` for the picture (path, name, adv_type,
  // pic_type, total_pic and the version bump in one save) and binds the
  // editor to it; false, with a note, when nothing was added.
  virtual bool AddEntryFromPicture(const std::string& name, const std::string& path, int adType) = 0;
  // The file no longer holds the entry the editor was bound to as shown:
  // the catalogue reloads.
  virtual void EntryChangedElsewhere() = 0;
};

}  // namespace plakor::ui
