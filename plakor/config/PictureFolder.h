#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plakor {

// What the picture open dialog lists of a folder. Names are the file
// system's bytes as they are (a GBK name stays GBK), so a picture picked
// from the list is opened by the name it really has.

struct FolderItem {
  std::string name;
  bool isFolder = false;
};

struct FolderRead {
  std::vector<FolderItem> items;
  std::string error;  // why the folder could not be read; empty when it was
  bool Ok() const { return error.empty(); }
};

// Every name in `folder` but "." and "..", hidden ones too, in byte order.
FolderRead ReadFolderNames(const std::string& folder);

// Subfolders, then the files whose name ends in `extension` (".jpg"; ASCII
// letters of any case), each group in byte order. Hidden names are left
// out, as a file dialog does.
FolderRead ListPictureFolder(const std::string& folder, std::string_view extension);

// The folder above `folder` ("/" stays "/").
std::string ParentFolder(const std::string& folder);
// `folder` and `name` joined with one slash.
std::string JoinFolder(const std::string& folder, std::string_view name);

}  // namespace plakor
