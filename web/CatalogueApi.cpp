/*
 * HTTP handlers for the ad catalogue file: list it grouped by ad type, show one entry with a check
 * of its picture, change its fields, rename it, tick a channel, delete it, upload a picture as a
 * new ad, and serve an entry's picture. Each handler builds its own Catalogue, so every request
 * reads the file as it is then. Writes carry the identity decoded from the revision the browser
 * was given; when the store reports kEntryChanged the answer is a 409 that says what changed
 * meanwhile, and successful writes return the new revision for the next change.
 */
#include "web/CatalogueApi.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "common/files/AtomicFileSave.h"
#include "common/files/BoundedFileReader.h"
#include "plakor/config/AdCatalogue.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/AdFieldRules.h"
#include "plakor/config/CatalogueNotes.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/config/PictureCheck.h"
#include "plakor/config/PicturePath.h"
#include "plakor/ui/channels/ChannelPaneReader.h"
#include "web/EntryRevision.h"
#include "web/ShownText.h"

namespace web {
namespace {

using nlohmann::json;
using plakor::AdConfigFile;
using plakor::EntryIdentity;
namespace adkey = plakor::adkey;

// Appended to kEntryChangedText when no entry like the one shown is left in the file.
constexpr std::string_view kNotOnAirRemoved = "The ad shown was removed from the file by someone else.";
// Served pictures are capped at the same size as the other data files.
constexpr std::size_t kMaxServedPictureBytes = files::kMaxDataFileBytes;

// Each instance points a fresh AdConfigFile at the catalogue file; one is made per request.
struct Catalogue {
  AdConfigFile config;
  explicit Catalogue(const DataFolders& folders) { config.SetFileName(folders.CatalogueFile()); }
};

// Accepts a JSON integer or a string that is wholly a decimal number: "12" gives 12, while "12a",
// "" and 3.5 give nothing.
std::optional<int> IntOf(const json& value) {
  if (value.is_number_integer()) return value.get<int>();
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) return number;
  }
  return std::nullopt;
}

// Integers become their decimal text and every other type becomes empty, which the field readers
// then see as empty input.
std::string StringOf(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return {};
}

// Splits a comma list and keeps only whole non-negative numbers: "3,x,5,-1,,7" gives [3, 5, 7].
std::vector<int> PositionsOf(std::string_view list) {
  std::vector<int> positions;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view piece = list.substr(0, comma);
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error == std::errc() && end == piece.data() + piece.size() && value >= 0) positions.push_back(value);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return positions;
}

// The fields of one entry, from its own lines as read, so they match its revision.
json EntryJson(const plakor::CatalogueEntry& entry) {
  // The entry's own lines are rebuilt into one section with CRLF endings and parsed alone, so the
  // fields shown are the ones its revision was taken from.
  std::string section = "[" + adkey::AdSectionName(entry.number) + "]\r\n";
  for (const auto& line : entry.keys) section += line + "\r\n";
  const plakor::IniSnapshot ini = plakor::IniSnapshot::FromBytes(section);
  const std::string name = adkey::AdSectionName(entry.number);
  const auto text = [&](std::string_view key) {
    int status = 0;
    const std::string value = ini.GetString(name, key, status);
    // A key that cannot be read shows as empty text.
    return status == 0 ? value : std::string();
  };
  // Negative numbers show as 0.
  const auto number = [&](std::string_view key) { return std::max(ini.GetInt(name, key), 0); };
  int stbType = ini.GetInt(name, adkey::kStbType);
  // A code outside 0 to the code of kBoth shows as 0.
  if (stbType < 0 || stbType > plakor::CodeOf(plakor::StbType::kBoth)) stbType = 0;
  // The label falls back to the path's label when the entry has no name.
  return {
      {"number", entry.number},
      {"label", entry.name.empty() ? ShownFileName(entry.label) : ShownGbk(entry.name)},
      {"name", ShownGbk(entry.name)},
      {"path", ShownFileName(entry.path)},
      {"revision", RevisionOf(entry.Identity())},
      {"posX", number(adkey::kPosX)},
      {"posY", number(adkey::kPosY)},
      {"duration", number(adkey::kDuration)},
      {"text1", ShownGbk(text(adkey::kText1))},
      {"text2", ShownGbk(text(adkey::kText2))},
      {"stbType", stbType},
      {"channels", PositionsOf(text(adkey::kProgramNo))},
  };
}

// A channel list that cannot be read gives an empty array; a channel's position is its index in
// the list, the same numbers the entries' channels use.
json ChannelChoices(const DataFolders& folders) {
  json choices = json::array();
  std::string bytes;
  if (!files::ReadWholeFile(folders.ChannelListFile(), files::kMaxDataFileBytes, bytes).Ok()) return choices;
  const plakor::ui::ChannelPaneRead read = plakor::ui::ReadChannelPane(bytes);
  for (std::size_t i = 0; i < read.names.size(); ++i) {
    choices.push_back({{"position", i}, {"name", ShownGbk(read.names[i])}});
  }
  return choices;
}

// Values outside the listed states fall back to "unreadable".
std::string_view StateWord(plakor::CatalogueState state) {
  switch (state) {
    case plakor::CatalogueState::kReadable: return "readable";
    case plakor::CatalogueState::kMissing: return "missing";
    case plakor::CatalogueState::kUnreadable: return "unreadable";
  }
  return "unreadable";
}

// The entry the request names, as the browser was shown it.
struct Target {
  EntryIdentity identity;
  std::string refusal;
};
// Both a number and a revision are needed, and the revision must be of that number: number 4 sent
// with the revision of entry 5 is refused.
Target TargetOf(const json& body) {
  const auto number = body.contains("number") ? IntOf(body["number"]) : std::nullopt;
  const auto identity = IdentityOfRevision(body.contains("revision") ? StringOf(body["revision"]) : "");
  if (!number || !identity || identity->number != *number) return {{}, "no such ad revision in the request"};
  return {*identity, {}};
}

// 409: what someone else did to the entry meanwhile, in the window's words.
HttpResponse ChangedMeanwhile(AdConfigFile& config, const EntryIdentity& identity) {
  // Rereads the file and looks for an entry like the one shown, which may now have another number.
  plakor::AdCatalogue catalogue(config);
  const plakor::CatalogueView view = catalogue.Read();
  const plakor::CatalogueEntry* now = view.FindLike(identity);
  std::string message(plakor::kEntryChangedText);
  json changed = json::array();
  if (now == nullptr) {
    message += " ";
    message += kNotOnAirRemoved;
  } else {
    if (now->number != identity.number) {
      message += " The ad is now [pic-" + std::to_string(now->number) + "] in the file.";
    }
    // Compares the keys as the browser was shown them with the keys now in the file; an identity
    // without keys is compared as an empty list.
    const auto keys = plakor::ChangedKeysOf(identity.keys.value_or(std::vector<std::string>{}), now->keys);
    std::string list;
    for (const auto& key : keys) {
      changed.push_back(key);
      list += (list.empty() ? "" : ", ") + key;
    }
    if (!list.empty()) message += " Changed meanwhile: " + list + ".";
  }
  return JsonResponse(409, {{"error", message}, {"changed", changed}});
}

// After a write: the entry as just saved, for the next change.
HttpResponse Written(AdConfigFile& config, EntryIdentity identity) {
  // The keys are reread from the lines just saved, so the revision returned matches the file as it
  // now is.
  identity.keys = config.EntryKeysInLines(identity.number);
  return JsonResponse(200, {{"revision", RevisionOf(identity)}});
}

// Unchanged counts as success and also returns a fresh revision.
HttpResponse OutcomeOf(plakor::StoreResult result, AdConfigFile& config, const EntryIdentity& identity) {
  switch (result) {
    case plakor::StoreResult::kWritten:
    case plakor::StoreResult::kUnchanged:
      return Written(config, identity);
    case plakor::StoreResult::kSaveFailed:
      return ErrorResponse(500, plakor::kSaveFailedText);
    case plakor::StoreResult::kEntryChanged:
      return ChangedMeanwhile(config, identity);
  }
  return ErrorResponse(500, plakor::kSaveFailedText);
}

// The type is judged by the content, not by the file name; content of no known picture type is
// served as octet-stream.
std::string_view MimeOf(std::span<const std::uint8_t> bytes) {
  const auto type = plakor::PictureTypeOfContent(bytes);
  if (!type) return "application/octet-stream";
  switch (*type) {
    case plakor::PictureType::kJpeg: return "image/jpeg";
    case plakor::PictureType::kGif: return "image/gif";
    case plakor::PictureType::kBmp: return "image/bmp";
  }
  return "application/octet-stream";
}

json PictureCheckJson(const DataFolders& folders, const std::string& path) {
  const plakor::PictureReport report =
      plakor::CheckPicture(plakor::GatherPictureFacts(path, plakor::ResolvePicturePath(folders.plakor, path)));
  json problems = json::array();
  for (const auto& problem : report.problems) problems.push_back(ShownFileName(problem));
  return {{"summary", report.summary}, {"problems", problems}};
}

// Why an uploaded file name cannot name a picture in the data folder.
std::string FileNameRefusal(std::string_view name) {
  // Only a single visible name is allowed: empty, ".", "..", a leading dot, '/', '\\' and control
  // characters are refused, so the name cannot leave the data folder or name a hidden file.
  if (name.empty() || name == "." || name == "..") return "Upload: the picture needs a file name; not added.";
  if (name.front() == '.') return "Upload: a file name starting with '.' is hidden; not added.";
  for (const char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      return "Upload: a file name cannot hold '/', '\\' or control characters; not added.";
    }
  }
  return {};
}

}  // namespace

HttpResponse GetCatalogue(const DataFolders& folders) {
  Catalogue catalogue(folders);
  const plakor::CatalogueView view = plakor::AdCatalogue(catalogue.config).Read();
  json types = json::array();
  // One group per ad type code; each group lists the entries of that type and why an add would be
  // refused, or an empty string when it would not.
  for (int code = 0; code < static_cast<int>(plakor::kAdTypeNames.size()); ++code) {
    json entries = json::array();
    for (const auto& entry : view.entries) {
      if (entry.adType == code) entries.push_back(EntryJson(entry));
    }
    const plakor::AddRefusal refusal = plakor::CheckAdd(view, code);
    types.push_back({{"code", code},
                     {"name", std::string(plakor::kAdTypeNames[static_cast<std::size_t>(code)])},
                     {"addRefusal", refusal == plakor::AddRefusal::kNone
                                        ? std::string()
                                        : std::string(plakor::AddRefusalText(refusal))},
                     {"entries", entries}});
  }
  json stbTypes = json::array();
  for (const auto name : plakor::kStbTypeNames) stbTypes.push_back(std::string(name));
  return JsonResponse(200, {{"state", std::string(StateWord(view.state))},
                            {"problem", ShownFileName(view.problem)},
                            {"total", view.total},
                            {"nextNumber", view.nextNumber},
                            {"types", types},
                            {"stbTypes", stbTypes},
                            {"channels", ChannelChoices(folders)},
                            {"maxUploadBytes", kMaxUploadBytes}});
}

// The ad `?n=N` names, as the file holds it now; none when there is no such ad.
std::optional<plakor::CatalogueEntry> EntryOfQuery(const DataFolders& folders, const HttpRequest& request) {
  // A missing or non-numeric n finds no entry, which callers answer with 404.
  const auto number = IntOf(request.Query("n"));
  Catalogue catalogue(folders);
  const plakor::CatalogueView view = plakor::AdCatalogue(catalogue.config).Read();
  const plakor::CatalogueEntry* entry = number ? view.Find(*number) : nullptr;
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

HttpResponse GetCatalogueEntry(const DataFolders& folders, const HttpRequest& request) {
  const std::optional<plakor::CatalogueEntry> entry = EntryOfQuery(folders, request);
  if (!entry) return ErrorResponse(404, "No such ad in the catalogue.");
  json shown = EntryJson(*entry);
  shown["picture"] = PictureCheckJson(folders, entry->path);
  return JsonResponse(200, shown);
}

HttpResponse ChangeEntryFields(const DataFolders& folders, const nlohmann::json& body) {
  const Target target = TargetOf(body);
  if (!target.refusal.empty()) return ErrorResponse(400, target.refusal);
  // The fields must come as an object; any other value is refused before anything is read.
  if (!body.contains("fields") || !body["fields"].is_object()) return ErrorResponse(400, "no fields to change");
  const std::string section = adkey::AdSectionName(target.identity.number);
  std::vector<plakor::KeyEdit> edits;
  struct NumberKey {
    std::string_view field;
    std::string_view key;
    plakor::NumberField kind;
    std::string_view label;
  };
  // Each number is read with the rules of its kind; the first one that fails refuses the whole
  // request, so nothing is saved.
  constexpr NumberKey kNumbers[] = {
      {"posX", adkey::kPosX, plakor::NumberField::kPosition, "Position X"},
      {"posY", adkey::kPosY, plakor::NumberField::kPosition, "Position Y"},
      {"duration", adkey::kDuration, plakor::NumberField::kDuration, "Duration"},
  };
  const json& fields = body["fields"];
  for (const auto& number : kNumbers) {
    if (!fields.contains(number.field)) continue;
    const plakor::NumberFieldRead read = plakor::ReadNumberField(StringOf(fields[number.field]), number.kind);
    // An empty field gets its own message; any other failure shows the reader's refusal.
    if (!read.value) {
      return ErrorResponse(422, std::string(number.label) + ": " +
                                    (read.empty ? std::string("type a number") : read.refusal) + "; not saved.");
    }
    edits.push_back({section, std::string(number.key), std::to_string(*read.value)});
  }
  struct TextKey {
    std::string_view field;
    std::string_view key;
    std::string_view label;
  };
  constexpr TextKey kTexts[] = {{"text1", adkey::kText1, "Text 1"}, {"text2", adkey::kText2, "Text 2"}};
  for (const auto& text : kTexts) {
    if (!fields.contains(text.field)) continue;
    // Text is converted to the boxes' code page within kMaxBoxTextBytes, and a text that cannot be
    // stored refuses the request.
    const TextToStore stored = StoredGbk(StringOf(fields[text.field]), text.label, plakor::kMaxBoxTextBytes);
    if (!stored.bytes) return ErrorResponse(422, stored.refusal);
    edits.push_back({section, std::string(text.key), *stored.bytes});
  }
  if (fields.contains("stbType")) {
    const auto stb = IntOf(fields["stbType"]);
    // The STB type must be a whole number from 0 to the code of kBoth.
    if (!stb || *stb < 0 || *stb > plakor::CodeOf(plakor::StbType::kBoth)) {
      return ErrorResponse(422, "STB type: one of HD STB, SD STB or Both; not saved.");
    }
    edits.push_back({section, std::string(adkey::kStbType), std::to_string(*stb)});
  }
  // A fields object with no known key is refused as well.
  if (edits.empty()) return ErrorResponse(400, "no fields to change");
  Catalogue catalogue(folders);
  // The edits are stored together with the identity the browser was shown, so a change made
  // meanwhile comes back as kEntryChanged.
  const plakor::StoreResult result =
      catalogue.config.StoreEdits(edits, plakor::EditRule::kOnlyDifferent, true, &target.identity);
  return OutcomeOf(result, catalogue.config, target.identity);
}

HttpResponse RenameEntry(const DataFolders& folders, const nlohmann::json& body) {
  const Target target = TargetOf(body);
  if (!target.refusal.empty()) return ErrorResponse(400, target.refusal);
  // A missing name is passed on as empty text, for StoredGbk to judge.
  const TextToStore name = StoredGbk(body.contains("name") ? StringOf(body["name"]) : "", "Name", plakor::kMaxPathBytes);
  if (!name.bytes) return ErrorResponse(422, name.refusal);
  Catalogue catalogue(folders);
  const std::vector<plakor::KeyEdit> edit = {
      {adkey::AdSectionName(target.identity.number), std::string(adkey::kName), *name.bytes}};
  const plakor::StoreResult result =
      catalogue.config.StoreEdits(edit, plakor::EditRule::kAlways, false, &target.identity);
  EntryIdentity renamed = target.identity;
  // After a write the identity carries the new name, so the revision returned reflects the rename.
  if (result == plakor::StoreResult::kWritten) renamed.name = *name.bytes;
  return OutcomeOf(result, catalogue.config, result == plakor::StoreResult::kWritten ? renamed : target.identity);
}

HttpResponse TickEntryChannel(const DataFolders& folders, const nlohmann::json& body) {
  const Target target = TargetOf(body);
  if (!target.refusal.empty()) return ErrorResponse(400, target.refusal);
  const auto position = body.contains("position") ? IntOf(body["position"]) : std::nullopt;
  if (!position || *position < 0 || !body.contains("on") || !body["on"].is_boolean()) {
    return ErrorResponse(400, "a channel position and on: true or false");
  }
  Catalogue catalogue(folders);
  plakor::StoreResult result;
  if (body["on"].get<bool>()) {
    // Only adding can exceed what program_no holds, so the check is made only when a channel is
    // ticked on.
    if (!plakor::ProgramNoTakes(catalogue.config.GetProgramNo(target.identity.number), *position)) {
      return ErrorResponse(422, "This ad already lists as many channels as program_no can hold; not saved.");
    }
    result = catalogue.config.AddProgramNo(target.identity.number, *position, &target.identity, true);
  } else {
    result = catalogue.config.RemoveProgramNo(target.identity.number, *position, &target.identity, true);
  }
  // Same answers as OutcomeOf: success returns the new revision, a change meanwhile gives 409.
  switch (result) {
    case plakor::StoreResult::kWritten:
    case plakor::StoreResult::kUnchanged:
      return Written(catalogue.config, target.identity);
    case plakor::StoreResult::kSaveFailed:
      return ErrorResponse(500, plakor::kSaveFailedText);
    case plakor::StoreResult::kEntryChanged:
      return ChangedMeanwhile(catalogue.config, target.identity);
  }
  return ErrorResponse(500, plakor::kSaveFailedText);
}

HttpResponse DeleteEntry(const DataFolders& folders, const nlohmann::json& body) {
  const Target target = TargetOf(body);
  if (!target.refusal.empty()) return ErrorResponse(400, target.refusal);
  Catalogue catalogue(folders);
  if (catalogue.config.DeleteAd(target.identity.number, &target.identity)) {
    return JsonResponse(200, {{"deleted", target.identity.number}});
  }
  // A failed delete is a change by someone else when the file read allowed saving but its lines no
  // longer hold the entry shown; any other failure is a save failure.
  const bool moved =
      catalogue.config.Ini().LastReadAllowsSave() && !catalogue.config.LinesHoldEntry(target.identity);
  if (moved) return ChangedMeanwhile(catalogue.config, target.identity);
  return ErrorResponse(500, plakor::kSaveFailedText);
}

HttpResponse UploadPicture(const DataFolders& folders, const HttpRequest& request) {
  const auto adType = IntOf(request.Query("type"));
  // Codes run from 0 to one less than the number of type names.
  if (!adType || *adType < 0 || *adType >= static_cast<int>(plakor::kAdTypeNames.size())) {
    return ErrorResponse(400, "an ad type 0 to 4");
  }
  // The size is checked before any other work on the body.
  if (request.body.size() > kMaxUploadBytes) {
    return ErrorResponse(413, "Upload: the picture is larger than " + std::to_string(kMaxUploadBytes) +
                                  " bytes; not added.");
  }
  const std::string typedName = request.Query("file");
  // The typed name is checked before conversion, so the refusal names what the user typed.
  if (const std::string refusal = FileNameRefusal(typedName); !refusal.empty()) return ErrorResponse(422, refusal);
  // The name is stored, and the file named, in the boxes' code page.
  const TextToStore name = StoredGbk(typedName, "Name", plakor::kMaxPathBytes);
  if (!name.bytes) return ErrorResponse(422, name.refusal);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
  if (!plakor::PictureTypeOfContent(bytes)) {
    return ErrorResponse(422, "Upload: the file is not a JPEG, GIF or BMP picture; not added.");
  }
  Catalogue catalogue(folders);
  plakor::AdCatalogue ads(catalogue.config);
  // A type that takes no more ads is refused before any file is written.
  if (const auto refusal = plakor::CheckAdd(ads.Read(), *adType); refusal != plakor::AddRefusal::kNone) {
    return ErrorResponse(409, plakor::AddRefusalText(refusal));
  }
  const std::string target = folders.plakor + "/" + *name.bytes;
  // Written aside, then moved in only where no file has that name.
  const std::string aside = folders.plakor + "/.upload-" + std::to_string(::getpid()) + ".part";
  const files::SaveOutcome saved = files::SaveFileAtomically(aside, request.body, 0664);
  if (!saved.Ok()) return ErrorResponse(500, "Upload: " + ShownFileName(saved.Describe(aside)) + "; not added.");
  // RENAME_NOREPLACE fails with EEXIST when the target exists, so an existing file is never
  // replaced; the aside file is removed on every failure.
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    ::unlink(aside.c_str());
    if (error == EEXIST) {
      return ErrorResponse(409, "Upload: a file named " + typedName +
                                    " is already in the data folder; rename the picture or remove that file.");
    }
    return ErrorResponse(500, "Upload: the picture could not be stored; not added.");
  }
  // When the entry cannot be added, the picture just moved in is removed again; a save failure
  // gives 500 and any other refusal 409.
  const plakor::AddOutcome added = ads.Add(*adType, *name.bytes, *name.bytes);
  if (!added.Added()) {
    ::unlink(target.c_str());
    return ErrorResponse(added.refusal == plakor::AddRefusal::kSaveFailed ? 500 : 409,
                         plakor::AddRefusalText(added.refusal));
  }
  json shown = {{"number", added.number}, {"picture", PictureCheckJson(folders, *name.bytes)}};
  // A revision is returned only when the new entry's keys could be read back.
  if (const auto identity = catalogue.config.ReadIdentity(added.number); identity.keys) {
    shown["revision"] = RevisionOf(identity);
  }
  return JsonResponse(200, shown);
}

HttpResponse GetPicture(const DataFolders& folders, const HttpRequest& request) {
  const std::optional<plakor::CatalogueEntry> entry = EntryOfQuery(folders, request);
  if (!entry) return ErrorResponse(404, "No such ad in the catalogue.");
  const std::string resolved = plakor::ResolvePicturePath(folders.plakor, entry->path);
  // The resolved path must lie inside the data folders, otherwise nothing is read and 403 is
  // returned.
  if (!folders.Holds(resolved)) {
    return ErrorResponse(403, "The picture is outside the data folders; it is not served.");
  }
  std::string bytes;
  // Reading is capped at kMaxServedPictureBytes; a read that fails answers 404 with the reason.
  const files::ReadOutcome read = files::ReadWholeFile(resolved, kMaxServedPictureBytes, bytes);
  if (!read.Ok()) return ErrorResponse(404, ShownFileName(read.Describe(resolved)));
  HttpResponse response;
  // The content type is judged from the bytes read.
  response.contentType =
      std::string(MimeOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  response.body = std::move(bytes);
  return response;
}

}  // namespace web
