#pragma once

#include <string>

namespace web {

// The two folders the console edits and serves from; nothing outside them.
struct DataFolders {
  std::string plakor;    // adv_config.ini and the pictures
  std::string tidewell;  // config.txt

  std::string CatalogueFile() const;
  std::string ChannelListFile() const;
  // Whether `path` (resolved through links) lies inside one of the two folders.
  bool Holds(const std::string& path) const;
};

}  // namespace web
