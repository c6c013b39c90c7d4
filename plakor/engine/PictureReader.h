#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/files/BoundedFileReader.h"
#include "plakor/config/PictureMeter.h"

namespace plakor {

// What the stream builder needs of a picture file.
struct PictureFile {
  std::vector<std::uint8_t> bytes;  // at most the first `limit` bytes
  std::uint64_t fileBytes = 0;      // the whole file's length
  std::string problem;              // why it could not be read, with the system's reason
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
  // `path` itself when absolute, else the data folder joined with it
  // (ResolvePicturePath).
  std::string Resolve(const std::string& path) const;

 private:
  std::string dataFolder_;
  files::SteadyRead steady_;
  std::string unsteady_;
};

}  // namespace plakor
