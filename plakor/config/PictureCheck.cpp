/*
 * Turns facts about a chosen picture file into the operator's report. GatherPictureFacts reads
 * only as many bytes as the engine sends and records the content type, decoded size and whether
 * the file is cut short. CheckPicture compares those facts with the type the stored path declares
 * and with the section limit, then builds the problem sentences and the summary. An unreadable
 * file yields only its read problem and an empty summary.
 */
#include "plakor/config/PictureCheck.h"

#include "common/files/BoundedFileReader.h"
#include "plakor/config/PictureFacts.h"
#include "plakor/config/PictureLimits.h"
#include "plakor/config/PictureMeter.h"
#include "common/text/DecimalText.h"

#include <array>
#include <string_view>

namespace plakor {
namespace {

constexpr std::string_view kTypeNames[] = {"JPEG", "GIF", "BMP"};

// Indexed by CodeOf(type), so the table's entries must stay in the order of those codes.
std::string_view NameOf(PictureType type) { return kTypeNames[static_cast<std::size_t>(CodeOf(type))]; }

}  // namespace

std::optional<PictureType> PictureTypeOfContent(std::span<const std::uint8_t> bytes) {
  switch (FormatOf(bytes)) {
    case PictureFormat::kJpeg: return PictureType::kJpeg;
    case PictureFormat::kGif: return PictureType::kGif;
    case PictureFormat::kBmp: return PictureType::kBmp;
    case PictureFormat::kUnknown: break;
  }
  return std::nullopt;
}

std::uint64_t SectionsFor(std::uint64_t fileBytes) {
  // Ceiling division. With a chunk size C, 0 bytes give 0 sections, 1 to C bytes give 1, and C + 1
  // bytes give 2.
  return (fileBytes + kPictureChunkBytes - 1) / kPictureChunkBytes;
}

PictureReport CheckPicture(const PictureFileFacts& facts) {
  PictureReport report;
  if (!facts.readable) {
    report.problems.push_back("The picture cannot be read: " + facts.readProblem + ".");
    return report;
  }
  const PictureType declared = PictureTypeOf(facts.path);
  // An empty file is reported once, so the content checks below only apply to a non-empty file.
  if (facts.fileBytes == 0) {
    report.problems.push_back("The picture file is empty; nothing of it is sent.");
  } else if (!facts.content) {
    report.problems.push_back("The file is not a JPEG, GIF or BMP picture.");
  } else if (*facts.content != declared) {
    report.problems.push_back("The file is a " + std::string(NameOf(*facts.content)) + " picture, but its name makes it " +
                              std::string(NameOf(declared)) + "; the boxes are told " +
                              std::string(NameOf(declared)) + ".");
  }
  // Also gated on a non-empty file, so an empty file does not get a second problem.
  if (facts.fileBytes > 0 && !facts.decodable) {
    report.problems.push_back("The picture cannot be decoded.");
  }
  if (facts.cutShort) {
    std::string said = CutShortText(facts.fileBytes);
    // CutShortText begins in lower case so it can follow "Not shown: ". Here it stands alone as a
    // sentence, so it is capitalised.
    said[0] = 'T';
    report.problems.push_back(said + ".");
  }
  // fileBytes is the whole file's length from the read outcome, not the prefix read. The section
  // count and summary therefore describe the full file even when only part of it was read.
  const std::uint64_t sections = SectionsFor(facts.fileBytes);
  if (sections > kMaxPictureSections) {
    report.problems.push_back("The picture is larger than 255 sections (" + text::GroupedThousands(kMaxSentPictureBytes) +
                              " bytes); only its first " + text::GroupedThousands(kMaxSentPictureBytes) +
                              " bytes are sent.");
  }
  report.summary = text::GroupedThousands(facts.fileBytes) + " bytes";
  // Pixel dimensions appear only when the bytes decoded. Otherwise the summary is just bytes and
  // sections.
  if (facts.decodable) report.summary += ", " + std::to_string(facts.width) + " x " + std::to_string(facts.height);
  report.summary += ", " + text::GroupedThousands(sections) + (sections == 1 ? " section" : " sections");
  return report;
}

PictureFileFacts GatherPictureFacts(const std::string& storedPath, const std::string& resolvedPath) {
  PictureFileFacts facts;
  facts.path = storedPath;
  std::vector<std::uint8_t> bytes;
  const files::ReadOutcome read = files::ReadFilePrefix(resolvedPath, kMaxSentPictureBytes, bytes);
  facts.readable = read.Ok();
  // Filled in even on success; CheckPicture uses it only when the file is unreadable.
  facts.readProblem = read.Describe(resolvedPath);
  facts.fileBytes = read.fileBytes;
  if (facts.readable) {
    facts.content = PictureTypeOfContent(bytes);
    PictureSize size;
    facts.decodable = MeasurePictureBytes(bytes, size);
    facts.width = size.width;
    facts.height = size.height;
    // Only a file read to its end can be told cut; a longer one is cut on the air anyway.
    facts.cutShort = read.fileBytes == bytes.size() && EndsBeforeItsPicture(bytes);
  }
  return facts;
}

}  // namespace plakor
