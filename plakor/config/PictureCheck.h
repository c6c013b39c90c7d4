#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plakor/config/AdCodes.h"
#include "plakor/config/PictureLimits.h"

namespace plakor {

// What the editor says about a chosen picture: problems the boxes would
// meet, and its size in bytes, pixels and sections.

// The picture type its first bytes show; none for anything else.
std::optional<PictureType> PictureTypeOfContent(std::span<const std::uint8_t> bytes);

// Sections a picture of this many bytes takes on the air (before the cut).
std::uint64_t SectionsFor(std::uint64_t fileBytes);

// Facts gathered about a picture file (by the window, with the engine's
// reader and meter).
struct PictureFileFacts {
  std::string path;                    // as stored
  bool readable = false;               // the file could be read
  std::string readProblem;             // why not (the system's reason)
  std::uint64_t fileBytes = 0;
  std::optional<PictureType> content;  // from the first bytes
  bool decodable = false;
  int width = 0;
  int height = 0;
  bool cutShort = false;  // the file ends before its picture does (see EndsBeforeItsPicture)
};

struct PictureReport {
  std::vector<std::string> problems;  // each one sentence; empty when none
  std::string summary;                // "12,345 bytes, 320 x 240, 5 sections" (empty when unreadable)
};

PictureReport CheckPicture(const PictureFileFacts& facts);

// Reads the picture at `resolvedPath` as the engine will (no more than the
// air carries) and gathers its facts; `storedPath` is the path as stored.
PictureFileFacts GatherPictureFacts(const std::string& storedPath, const std::string& resolvedPath);


}  // namespace plakor
