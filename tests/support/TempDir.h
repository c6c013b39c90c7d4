#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
 public:
  // `prefix` names the folder, so a left-over one shows which test made it.
  explicit TempDir(std::string_view prefix = "testsupport");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Names of everything in the folder, for spotting left-over temp files.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

}  // namespace testsupport
