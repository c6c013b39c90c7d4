/*
 * Serves the channel list file as JSON, and every request reads the file afresh. ReadList pairs
 * the parsed table with a revision, the SHA-256 hex of the file's bytes. ListJson turns that read
 * into the answer the browser draws. Each change goes through ChangeList: it refuses a revision
 * other than the one just read, lets an edit lambda change the table, then sorts, advances the
 * version, saves through ChannelListStore and rereads the file for the answer. Add and modify
 * first build a ChannelForm with FormOf, so a bad form is refused with 422 before the file is
 * touched.
 */
#include "web/ChannelsApi.h"

#include <openssl/evp.h>

#include <optional>

#include "common/files/BoundedFileReader.h"
#include "tidewell/ChannelEdit.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelListStore.h"
#include "tidewell/ChannelSections.h"
#include "tidewell/ChannelText.h"
#include "web/RandomToken.h"
#include "web/ShownText.h"

namespace web {
namespace {

using nlohmann::json;
using tidewell::ChannelEntry;
using tidewell::ChannelList;

// The reader's messages, kept to be said in the answer.
class CollectedMessages : public platform::LineSink {
 public:
  // Each message goes through ShownFileName as it arrives, so the list already holds the wording
  // the answer shows.
  void AddLine(std::string_view text) override { texts.push_back(ShownFileName(text)); }
  std::vector<std::string> texts;
};

// The revision print: EVP_Digest gives the 32-byte SHA-256 digest of the bytes, and HexOf writes
// it out.
std::string PrintOf(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return HexOf(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// The revision of a list whose file does not exist yet, so a first add can still be matched
// against what the browser was shown.
constexpr std::string_view kNoFileRevision = "none";

// The file as read now: its bytes' print, the table and the lines kept.
struct ListRead {
  // The print of the bytes, kNoFileRevision when there is no file, or empty when the file exists
  // but could not be read.
  std::string revision;
  std::string problem;  // why the file cannot be edited; empty when it can
  ChannelList list;
  tidewell::ChannelListRead read;
  std::vector<std::string> messages;
  // Set from the loader. When true, the read is never reported as partial and no backup is asked
  // for.
  bool noFile = false;
};

// Reads the whole file, bounded by kMaxDataFileBytes. Only an open that fails with ENOENT gives
// "none". Any other failure gives an empty string, which ReadList turns into a problem.
std::string RevisionNow(const std::string& path) {
  std::string bytes;
  const files::ReadOutcome outcome = files::ReadWholeFile(path, files::kMaxDataFileBytes, bytes);
  if (outcome.fault == files::ReadFault::kOpenFailed && outcome.error == ENOENT) return std::string(kNoFileRevision);
  if (!outcome.Ok()) return {};
  return PrintOf(bytes);
}

// The revision is taken before the parse, from a separate read. A file that exists but does not
// load gets the loader's description as its problem. A file that loads but could not be printed
// gets "cannot read". The table is filled only when the load succeeded; otherwise it stays
// default.
ListRead ReadList(const DataFolders& folders) {
  ListRead result;
  const std::string path = folders.ChannelListFile();
  result.revision = RevisionNow(path);
  CollectedMessages messages;
  const tidewell::ChannelListLoad load = tidewell::ReadChannelListFile(path, result.read, messages);
  result.messages = std::move(messages.texts);
  result.noFile = load.NoFile();
  if (!load.Loaded() && !result.noFile) {
    result.problem = ShownFileName(tidewell::DescribeLoadFailure(path, load));
  } else if (result.revision.empty()) {
    result.problem = "cannot read " + ShownFileName(path);
  }
  if (load.Loaded()) result.read.ApplyTo(result.list);
  return result;
}

// `row` is the entry's index in the list, which modify and delete send back. The text fields are
// passed through ShownGbk.
json ChannelJson(const ChannelEntry& entry, std::size_t row, bool onAir) {
  return {{"row", row},
          {"number", entry.number},
          {"name", ShownGbk(entry.name)},
          {"address", ShownGbk(entry.address)},
          {"port", entry.port},
          {"remark", ShownGbk(entry.remark)},
          {"group", entry.group},
          {"hd", entry.hd},
          {"onAir", onAir}};
}

// With fit 120 and count 125 the notice reads "5 of 125 channels are not on the air…". It is empty
// when every channel fits.
std::string NotOnAirNotice(std::size_t fit, std::size_t count) {
  if (fit >= count) return {};
  return std::to_string(count - fit) + " of " + std::to_string(count) +
         " channels are not on the air: the six sections are full (marked in the list).";
}

// Only the first `fit` entries are marked on the air, so the channels left off are always the ones
// at the end.
json ListJson(const ListRead& now) {
  const auto& entries = now.list.Entries();
  const std::size_t fit = tidewell::ChannelsThatFit(entries);
  json rows = json::array();
  for (std::size_t i = 0; i < entries.size(); ++i) rows.push_back(ChannelJson(entries[i], i, i < fit));
  return {{"revision", now.revision},
          {"problem", now.problem},
          {"partial", !now.noFile && now.read.Partial()},
          {"messages", now.messages},
          {"sendPeriodMs", now.list.sendPeriodMs},
          {"orderByNumber", now.list.orderByNumber},
          {"version", now.list.version},
          {"fit", fit},
          {"notice", NotOnAirNotice(fit, entries.size())},
          {"channels", rows}};
}

// Accepts an unsigned number, a non-negative signed number, or a string read by ReadFieldNumber.
// So -1, 1.5, true and null all give nullopt.
std::optional<std::uint64_t> NumberOf(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto signedValue = value.get<std::int64_t>();
    return signedValue < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(signedValue));
  }
  if (value.is_string()) return tidewell::ReadFieldNumber(value.get<std::string>());
  return std::nullopt;
}

// Exactly one of the two is set: a form, or the refusal to show.
struct FormRead {
  std::optional<tidewell::ChannelForm> form;
  std::string refusal;
};

// The number fields are checked in the order number, port, group, and the first one missing or not
// a whole number ends the check with its label. The text fields are limited in bytes by
// CheckChannelText, which writes the value it accepts into the form.
FormRead FormOf(const json& body) {
  if (!body.contains("channel") || !body["channel"].is_object()) return {std::nullopt, "no channel in the request"};
  const json& fields = body["channel"];
  tidewell::ChannelForm form;
  struct NumberField {
    const char* key;
    const char* label;
    std::uint64_t* into;
  };
  for (const NumberField& field : {NumberField{"number", "Number", &form.number}, NumberField{"port", "Port", &form.port},
                                   NumberField{"group", "Group", &form.group}}) {
    const auto number = fields.contains(field.key) ? NumberOf(fields[field.key]) : std::nullopt;
    if (!number) return {std::nullopt, std::string("Please enter a positive whole number for ") + field.label + "."};
    *field.into = *number;
  }
  struct TextField {
    const char* key;
    const char* label;
    std::size_t maxBytes;
    std::string* into;
  };
  for (const TextField& field : {TextField{"name", "Name", tidewell::kMaxNameBytes, &form.name},
                                 TextField{"remark", "Remark", tidewell::kMaxRemarkBytes, &form.remark}}) {
    const std::string typed = fields.contains(field.key) && fields[field.key].is_string()
                                  ? fields[field.key].get<std::string>()
                                  : std::string();
    const tidewell::TextRefusal refusal = tidewell::CheckChannelText(typed, field.maxBytes, *field.into);
    if (refusal != tidewell::TextRefusal::kNone) {
      return {std::nullopt, tidewell::ChannelTextRefusalMessage(refusal, field.label, field.maxBytes)};
    }
  }
  const std::string address =
      fields.contains("address") && fields["address"].is_string() ? fields["address"].get<std::string>() : "";
  form.addressBlank = address.find_first_not_of(" .") == std::string::npos;
  form.address = address;
  // A JSON boolean is taken as it is. Otherwise any number or numeric string above zero means HD:
  // {"hd":2} is true, while "0" or a missing key is false.
  form.hd = fields.contains("hd") && fields["hd"].is_boolean() ? fields["hd"].get<bool>()
                                                              : NumberOf(fields.value("hd", json(0))).value_or(0) > 0;
  return {std::move(form), {}};
}

// The 409 carries the list as it is now, so the browser can redraw without asking again.
HttpResponse ChangedMeanwhile(const DataFolders& folders, const std::string& said) {
  return JsonResponse(409, {{"error", said}, {"list", ListJson(ReadList(folders))}});
}

// Builds the store's own wording for a change made meanwhile, with no backup path.
std::string ChangedMeanwhileText(const DataFolders& folders) {
  const tidewell::ChannelListStore store(folders.ChannelListFile());
  return store.OutcomeText(tidewell::ChannelListStore::Outcome::kChangedMeanwhile,
                           ShownFileName(folders.ChannelListFile()), {});
}

// Reads the file, checks it is what the browser was shown, lets `edit`
// change the table and saves it with the store's compare-and-swap.
template <class Edit>
HttpResponse ChangeList(const DataFolders& folders, const json& body, Edit&& edit) {
  // A missing or non-string revision becomes empty. It can never match, because an empty revision
  // read now is already refused as a problem.
  const std::string shown = body.contains("revision") && body["revision"].is_string()
                                ? body["revision"].get<std::string>()
                                : std::string();
  ListRead now = ReadList(folders);
  // The problem is checked first, so an unreadable or unparsable file is refused with its reason
  // rather than as changed meanwhile.
  if (!now.problem.empty()) return ErrorResponse(409, "Not saved: " + now.problem);
  if (shown != now.revision) return ChangedMeanwhile(folders, ChangedMeanwhileText(folders));
  tidewell::ChannelListStore store(folders.ChannelListFile());
  // The kept lines become the store's base for its compare-and-swap on save.
  store.TableIsFile(now.read.keptLines);
  // A partial read of an existing file asks the store to back the file up before this save.
  if (!now.noFile && now.read.Partial()) store.BackupBeforeNextSave();
  // The table the store took must be the one shown.
  if (RevisionNow(folders.ChannelListFile()) != shown) return ChangedMeanwhile(folders, ChangedMeanwhileText(folders));

  // Counts the channels already off the air before the edit, so only newly displaced ones are
  // reported. If 3 were off before and 5 after, the answer says "2 more channel(s)".
  const std::size_t offBefore = now.list.Count() - tidewell::ChannelsThatFit(now.list.Entries());
  json said = json::array();
  // An edit refuses by returning a response, and nothing is saved then.
  if (std::optional<HttpResponse> refused = edit(now.list, said)) return *refused;
  // Sorting and the version step come after the edit, so every saved table carries them.
  if (now.list.orderByNumber) now.list.SortByNumber();
  now.list.AdvanceVersion();

  const std::string path = ShownFileName(folders.ChannelListFile());
  // Each outcome maps to an answer. kSaved adds nothing. A backup followed by a save adds the
  // store's text to `said`. A failed backup or save gives 500. kRefused gives 409, and a change
  // made meanwhile gives 409 with the fresh list.
  const tidewell::ChannelListStore::Outcome outcome = store.Save(now.list);
  // The refusal names the file as the store holds its name: shown whole.
  const std::string text = ShownFileName(store.OutcomeText(outcome, path, ShownFileName(store.BackupPath())));
  switch (outcome) {
    case tidewell::ChannelListStore::Outcome::kSaved:
      break;
    case tidewell::ChannelListStore::Outcome::kBackedUpAndSaved:
      said.push_back(text);
      break;
    case tidewell::ChannelListStore::Outcome::kBackupFailed:
    case tidewell::ChannelListStore::Outcome::kSaveFailed:
      return ErrorResponse(500, text);
    case tidewell::ChannelListStore::Outcome::kRefused:
      return ErrorResponse(409, text);
    case tidewell::ChannelListStore::Outcome::kChangedMeanwhile:
      return ChangedMeanwhile(folders, text);
  }
  // Rereads after the save, so the answer's revision is the print of the bytes now on disk, which
  // the next change must carry.
  const ListRead saved = ReadList(folders);
  const std::size_t fit = tidewell::ChannelsThatFit(saved.list.Entries());
  const std::size_t off = saved.list.Count() - fit;
  if (off > offBefore) {
    said.push_back(std::to_string(off - offBefore) +
                   " more channel(s) at the end of the list will not go on the air: the six sections are full (" +
                   std::to_string(fit) + " of " + std::to_string(saved.list.Count()) + " channels fit).");
  }
  json answer = ListJson(saved);
  answer["said"] = said;
  return JsonResponse(200, answer);
}

// The row must be a number below the count: with 5 entries, row 5 gives nullopt. It is checked
// against the table just read, which the revision check has tied to the one shown.
std::optional<std::size_t> RowOf(const json& body, const ChannelList& list) {
  const auto row = body.contains("row") ? NumberOf(body["row"]) : std::nullopt;
  if (!row || *row >= list.Count()) return std::nullopt;
  return static_cast<std::size_t>(*row);
}

}  // namespace

// Always 200. An unreadable file is reported in the body's "problem".
HttpResponse GetChannels(const DataFolders& folders) { return JsonResponse(200, ListJson(ReadList(folders))); }

// The form is checked before the file is read. A duplicate address is answered with 409 and
// "confirm": true until the request carries "confirm". Because that answer ends the edit, nothing
// is saved.
HttpResponse AddChannel(const DataFolders& folders, const nlohmann::json& body) {
  const FormRead form = FormOf(body);
  if (!form.form) return ErrorResponse(422, form.refusal);
  const bool confirmed = body.value("confirm", false);
  return ChangeList(folders, body, [&](ChannelList& list, json& said) -> std::optional<HttpResponse> {
    const tidewell::EditCheck check = tidewell::CheckAdd(*form.form, list.Entries());
    if (check.Refused()) return ErrorResponse(422, check.refusal);
    if (!check.sameAddress.empty() && !confirmed) {
      const ChannelEntry& same = list.Entries()[check.sameAddress.front()];
      return JsonResponse(409, {{"error", ShownGbk(same.address) + ":" + std::to_string(same.port) +
                                              ":has been exist, are you sure to add it?"},
                                {"confirm", true}});
    }
    for (const auto& warning : check.warnings) said.push_back(ShownFileName(warning));
    // Append returning false means the table already holds kMaxChannels.
    if (!list.Append(check.entry)) {
      return ErrorResponse(422, "The list is full: at most " + std::to_string(tidewell::kMaxChannels) + " channels.");
    }
    return std::nullopt;
  });
}

// The row is looked up inside the edit, against the table just read, and Replace writes the
// checked entry there.
HttpResponse ModifyChannel(const DataFolders& folders, const nlohmann::json& body) {
  const FormRead form = FormOf(body);
  if (!form.form) return ErrorResponse(422, form.refusal);
  return ChangeList(folders, body, [&](ChannelList& list, json& said) -> std::optional<HttpResponse> {
    const auto row = RowOf(body, list);
    if (!row) return ErrorResponse(400, "Click the channel to modify in the list first.");
    const tidewell::EditCheck check = tidewell::CheckModify(*form.form, list.Entries(), row);
    if (check.Refused()) return ErrorResponse(422, check.refusal);
    for (const auto& warning : check.warnings) said.push_back(ShownFileName(warning));
    list.Replace(*row, check.entry);
    return std::nullopt;
  });
}

// No form is needed; only a valid row.
HttpResponse DeleteChannel(const DataFolders& folders, const nlohmann::json& body) {
  return ChangeList(folders, body, [&](ChannelList& list, json&) -> std::optional<HttpResponse> {
    const auto row = RowOf(body, list);
    if (!row) return ErrorResponse(400, "Click the channel to delete in the list first.");
    list.Erase(*row);
    return std::nullopt;
  });
}

// A present sendPeriodMs must be a number that CheckSendPeriod accepts. A non-number is checked as
// 0, and the generic message is used only when that check passes. orderByNumber counts only as a
// boolean. With neither, the answer is 400. Turning orderByNumber on makes ChangeList sort on this
// same save.
HttpResponse ChangeChannelSettings(const DataFolders& folders, const nlohmann::json& body) {
  std::optional<std::uint32_t> period;
  if (body.contains("sendPeriodMs")) {
    const auto typed = NumberOf(body["sendPeriodMs"]);
    const std::string refusal = tidewell::CheckSendPeriod(typed.value_or(0));
    if (!typed || !refusal.empty()) return ErrorResponse(422, refusal.empty() ? "a send period in ms" : refusal);
    period = static_cast<std::uint32_t>(*typed);
  }
  std::optional<bool> order;
  if (body.contains("orderByNumber") && body["orderByNumber"].is_boolean()) order = body["orderByNumber"].get<bool>();
  if (!period && !order) return ErrorResponse(400, "nothing to change");
  return ChangeList(folders, body, [&](ChannelList& list, json&) -> std::optional<HttpResponse> {
    if (period) list.sendPeriodMs = *period;
    if (order) list.orderByNumber = *order;
    return std::nullopt;
  });
}

}  // namespace web
