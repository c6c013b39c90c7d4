#include "plakor/config/AdCatalogue.h"

#include <algorithm>
#include <climits>
#include <set>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/IniLines.h"
#include "plakor/config/IniText.h"

namespace plakor {
namespace {

using adkey::AdSectionName;

// The [pic-N] numbers that have a section.
std::set<int> AdSectionsIn(const std::vector<std::string>& lines) {
  std::set<int> numbers;
  for (const auto& line : lines) {
    const auto name = HeaderNameOf(line);
    if (!name || !name->starts_with(adkey::kAdSectionPrefix)) continue;
    const int number = AtoiText(name->substr(adkey::kAdSectionPrefix.size()));
    if (number > 0 && AdSectionName(number) == *name) numbers.insert(number);
  }
  return numbers;
}

// A key's value read as the catalogue reads it: missing or empty is "".
std::string TextOf(const std::vector<std::string>& lines, std::size_t header, std::string_view key) {
  std::string value = inilines::ValueAfter(lines, header, key);
  return value == CIniFile::kMissingMarker ? std::string() : value;
}

int IntOf(const std::vector<std::string>& lines, std::size_t header, std::string_view key) {
  const std::string value = inilines::ValueAfter(lines, header, key);
  return value == CIniFile::kMissingMarker ? CIniFile::kMissing : AtoiText(value);
}

int TotalOf(const std::vector<std::string>& lines) {
  const auto header = inilines::FindHeader(lines, adkey::kSystemSection);
  return std::max(0, AtoiText(TextOf(lines, header, adkey::kTotalPic)));
}

}  // namespace

std::string FileNameOf(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string_view AddRefusalText(AddRefusal refusal) {
  switch (refusal) {
    case AddRefusal::kNone:
      return {};
    case AddRefusal::kUnreadable:
      return "The ad configuration file could not be read; nothing is added.";
    case AddRefusal::kCatalogueFull:
      return "The catalogue holds 255 ads, the most the sender sends; delete one to add another.";
    case AddRefusal::kTypeFull:
      return "This ad type holds two ads, the most the boxes use; delete one to add another.";
    case AddRefusal::kNoMenuType:
      return "Ads of this type are not added here.";
    case AddRefusal::kPathTooLong:
      return "The picture's path is longer than 255 bytes, which the sender does not send; not added.";
    case AddRefusal::kEmptyName:
      return "The picture has no file name; not added.";
    case AddRefusal::kSaveFailed:
      return "The ad configuration file could not be saved; the ad is not added.";
  }
  return {};
}

const CatalogueEntry* CatalogueView::Find(int number) const {
  for (const auto& entry : entries) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

const CatalogueEntry* CatalogueView::FindLike(const EntryIdentity& identity) const {
  if (identity.keys) {
    const auto holds = [&identity](const CatalogueEntry& e) { return e.keys == *identity.keys; };
    if (const CatalogueEntry* same = Find(identity.number); same != nullptr && holds(*same)) return same;
    for (const auto& entry : entries) {
      if (holds(entry)) return &entry;
    }
    // One key edited by hand (renamed, another picture path, a text): the
    // entry that differs from its lines by that key alone, where it stands
    // first; elsewhere only when no other entry differs so little.
    const auto oneKeyEdited = [&identity](const CatalogueEntry& e) {
      return ChangedKeysOf(*identity.keys, e.keys).size() == 1;
    };
    if (const CatalogueEntry* same = Find(identity.number); same != nullptr && oneKeyEdited(*same)) return same;
    const CatalogueEntry* only = nullptr;
    int found = 0;
    for (const auto& entry : entries) {
      if (oneKeyEdited(entry)) {
        only = &entry;
        ++found;
      }
    }
    if (found == 1) return only;
  }
  if (const CatalogueEntry* same = Find(identity.number);
      same != nullptr && same->path == identity.path && same->name == identity.name) {
    return same;
  }
  for (const auto& entry : entries) {
    if (entry.path == identity.path && entry.name == identity.name) return &entry;
  }
  // Renamed where it stands (by hand, say): still the same ad.
  if (const CatalogueEntry* same = Find(identity.number); same != nullptr && same->path == identity.path) {
    return same;
  }
  return nullptr;
}

int CatalogueView::CountOfType(AdType type) const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [type](const CatalogueEntry& e) { return e.adType == CodeOf(type); }));
}

int NextAdNumberOf(const std::vector<std::string>& lines) {
  const int total = TotalOf(lines);
  const std::set<int> sections = AdSectionsIn(lines);
  const int highest = sections.empty() ? 0 : *sections.rbegin();
  const int last = std::max(total, highest);
  return last == INT_MAX ? INT_MAX : last + 1;
}

CatalogueView ViewOfLines(const std::vector<std::string>& lines) {
  CatalogueView view;
  view.state = CatalogueState::kReadable;
  view.total = TotalOf(lines);
  view.nextNumber = NextAdNumberOf(lines);
  // Numbers without a section are skipped, so only existing sections are
  // read: a hand-edited huge total_pic costs nothing.
  for (const int n : AdSectionsIn(lines)) {
    if (n > view.total) break;
    const auto header = inilines::FindHeader(lines, AdSectionName(n));
    const int adType = IntOf(lines, header, adkey::kAdvType);
    if (!AdTypeName(adType)) continue;
    CatalogueEntry entry;
    entry.number = n;
    entry.adType = adType;
    entry.path = TextOf(lines, header, adkey::kPath);
    entry.name = TextOf(lines, header, adkey::kName);
    entry.keys = inilines::SectionBody(lines, header);
    entry.label = entry.name.empty() ? FileNameOf(entry.path) : entry.name;
    const std::string section = AdSectionName(n);
    if (entry.label.empty()) entry.label = section;  // neither name nor path: still shown, to be deleted
    view.entries.push_back(std::move(entry));
  }
  return view;
}

AddRefusal CheckAdd(const CatalogueView& view, int adType) {
  if (!view.Writable()) return AddRefusal::kUnreadable;
  if (adType < CodeOf(AdType::kChannel) || adType > CodeOf(AdType::kDefaultChannel)) {
    return AddRefusal::kNoMenuType;
  }
  if (view.nextNumber > kMaxCatalogueAds) return AddRefusal::kCatalogueFull;
  for (AdType single : {AdType::kPowerOn, AdType::kDefaultChannel}) {
    if (adType == CodeOf(single) && view.CountOfType(single) >= kMaxEntriesOfSingleType) {
      return AddRefusal::kTypeFull;
    }
  }
  return AddRefusal::kNone;
}

CatalogueView AdCatalogue::Read() {
  CIniFile& ini = config_.Ini();
  if (ini.LoadLines()) return ViewOfLines(ini.Lines());
  CatalogueView view;
  if (ini.LastReadAllowsSave()) {
    view.state = CatalogueState::kMissing;
  } else {
    view.state = CatalogueState::kUnreadable;
    view.problem = ini.LastProblem();
  }
  return view;
}

AddOutcome AdCatalogue::Add(int adType, std::string_view path, std::string_view name) {
  if (path.size() > kMaxPathBytes) return {AddRefusal::kPathTooLong, 0};
  if (name.empty()) return {AddRefusal::kEmptyName, 0};
  // The number and the limits come from the file as it is now, not from
  // what the tree showed: someone may have added or renumbered meanwhile.
  const CatalogueView view = Read();
  if (const AddRefusal refusal = CheckAdd(view, adType); refusal != AddRefusal::kNone) return {refusal, 0};
  const int n = view.nextNumber;
  const std::string section = AdSectionName(n);
  const std::vector<KeyEdit> edits = {
      {section, std::string(adkey::kPath), std::string(path)},
      {section, std::string(adkey::kName), std::string(name)},
      {section, std::string(adkey::kAdvType), std::to_string(adType)},
      {section, std::string(adkey::kPicType), std::to_string(CodeOf(PictureTypeOf(path)))},
      // The keys the form shows, as binding the entry would store them: the
      // new ad reaches the boxes in one save under one version.
      {section, std::string(adkey::kText1), ""},
      {section, std::string(adkey::kText2), ""},
      {section, std::string(adkey::kPosX), "0"},
      {section, std::string(adkey::kPosY), "0"},
      {section, std::string(adkey::kDuration), "0"},
      // total_pic covers the new entry at once, so it is never left invisible.
      {std::string(adkey::kSystemSection), std::string(adkey::kTotalPic), std::to_string(n)},
  };
  if (config_.StoreEdits(edits, EditRule::kAlways, true) != StoreResult::kWritten) {
    return {AddRefusal::kSaveFailed, 0};
  }
  return {AddRefusal::kNone, n};
}

}  // namespace plakor
