/*
 * Lists a folder's entries for the picture open dialog and does path arithmetic on plain strings.
 * ReadFolderNames keeps every entry but "." and "..", marks folders by stat (which follows links),
 * and sorts by name. ListPictureFolder narrows that list to visible folders and to files with the
 * wanted extension, then puts folders first. A folder that cannot be opened gives an empty list
 * and the reason in `error`.
 */
#include "plakor/config/PictureFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace plakor {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII A to Z are folded, so other bytes must match exactly: "CAT.JPG" ends with ".jpg"
// because ".JPG" folds to ".jpg".
bool EndsWithIgnoringCase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

}  // namespace

std::string JoinFolder(const std::string& folder, std::string_view name) {
  std::string joined = folder;
  // A slash is added only when one is missing: "a" and "a/" both join with "b" as "a/b".
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string ParentFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are already gone, so "/pics/ads/" gives "/pics". A name with no slash gives
  // ".", and "/ads" gives "/".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

FolderRead ReadFolderNames(const std::string& folder) {
  FolderRead read;
  // closedir runs on every return once opendir has succeeded.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) {
    // errno is read before any other call can change it.
    read.error = "cannot open the folder " + folder + ": " + std::strerror(errno);
    return read;
  }
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat facts {};
    // A link to a folder is entered like a folder.
    const bool isFolder = stat(JoinFolder(folder, name).c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
    read.items.push_back({std::string(name), isFolder});
  }
  std::sort(read.items.begin(), read.items.end(),
            [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return read;
}

FolderRead ListPictureFolder(const std::string& folder, std::string_view extension) {
  FolderRead read = ReadFolderNames(folder);
  std::erase_if(read.items, [extension](const FolderItem& item) {
    // Hidden names are dropped whether they are folders or files. Folders stay whatever their
    // extension.
    return item.name.starts_with('.') || (!item.isFolder && !EndsWithIgnoringCase(item.name, extension));
  });
  // The partition is stable, so both groups keep the name order from ReadFolderNames.
  std::stable_partition(read.items.begin(), read.items.end(), [](const FolderItem& item) { return item.isFolder; });
  return read;
}

}  // namespace plakor
