#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plakor {

// One reading of an INI file, parsed once and indexed by section name:
// lookups follow CIniFile's rules exactly but never read the file again, so
// a reader that takes many keys sees one version of the file, and a file of
// many sections costs one pass to read.
class IniSnapshot {
 public:
  // The bytes of the file as read.
  static IniSnapshot FromBytes(std::string_view bytes);
  // Reads `path` once (read-only); a file that cannot be read gives a
  // snapshot whose every lookup says "error1".
  static IniSnapshot FromFile(const std::string& path);
  static IniSnapshot Unreadable() { return IniSnapshot(); }

  bool Readable() const { return readable_; }

  std::string GetRawString(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key, int& status) const;
  int GetInt(std::string_view section, std::string_view key) const;
  std::string GetRawToken(std::string_view section, std::string_view key,
                          std::string_view separator, int& position) const;
  std::string GetToken(std::string_view section, std::string_view key,
                       std::string_view separator, int& position, int& status) const;

 private:
  std::size_t HeaderOf(std::string_view section) const;

  bool readable_ = false;
  std::vector<std::string> lines_;
  std::unordered_map<std::string, std::size_t> firstHeader_;  // name -> line of its first header
};

}  // namespace plakor
