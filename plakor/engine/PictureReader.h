#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/files/BoundedFileReader.h"
#include "plakor/config/PictureMeter.h"

namespace plakor {

// A picture file's state as the file system keeps it: a write changes its
// change time, which no one can set back, and a rename its inode. So a
// file whose state is that of an earlier read holds the bytes of that read,
// once the change time was older than the file system's timestamp steps
// at that read (kStampSettles): a write in the same step would keep it.
struct PictureStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const PictureStamp&) const = default;
};
// Long enough for the coarsest change times a picture folder may have (FAT
// keeps two-second steps) and for a clock's ticks.
constexpr std::chrono::seconds kStampSettles{2};

// What the stream builder needs of a picture file.
struct PictureFile {
  std::vector<std::uint8_t> bytes;  // at most the first `limit` bytes
  std::uint64_t fileBytes = 0;      // the whole file's length
  std::string problem;              // why it could not be read, with the system's reason
  // The file's state, when it tells these bytes later (see PictureStamp).
  std::optional<PictureStamp> stamp;
};

// The file seam of the stream builder. Relative paths are the reader's
// business (the file reader resolves them against the data folder).
class PictureReader {
 public:
  virtual ~PictureReader() = default;
  // Reads up to `limit` bytes into `out` (reusing its storage); false when
  // the file cannot be opened or read.
  virtual bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) = 0;
  // Why a picture read since the last call could not be had whole (it kept
  // changing while read); empty when none. A reload that meets one keeps
  // the ads on the air rather than drop that ad.
  virtual std::string TakeUnsteady() { return {}; }
  // The file's state now, without reading it; none when the reader cannot
  // tell (the picture is then read and compared).
  virtual std::optional<PictureStamp> Stamp(const std::string& /*path*/) { return std::nullopt; }
};

// Reads picture files read-only: a read-only picture is sent like any other.
// Each is read whole (files::ReadFilePrefixSteady): a picture rewritten in
// place while it is read is waited for, never taken half old, half new.
class FilePictureReader final : public PictureReader {
 public:
  explicit FilePictureReader(std::string dataFolder, files::SteadyRead steady = {})
      : dataFolder_(std::move(dataFolder)), steady_(std::move(steady)) {}
  bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) override;
  std::string TakeUnsteady() override { return std::exchange(unsteady_, {}); }
  std::optional<PictureStamp> Stamp(const std::string& path) override;
  // `path` itself when absolute, else the data folder joined with it
  // (ResolvePicturePath).
  std::string Resolve(const std::string& path) const;

 private:
  std::string dataFolder_;
  files::SteadyRead steady_;
  std::string unsteady_;
};

}  // namespace plakor
