// The channel list's world: an operator at the window, a colleague editing
// config.txt by hand, the sender's reloads and restarts, and the boxes.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/simulation/FileModel.h"
#include "tests/simulation/Simulation.h"
#include "tests/simulation/TidewellAdapter.h"
#include "tests/simulation/WorldChecks.h"
#include "tests/support/TempDir.h"

namespace sim {
namespace {

// Bounds the random head start passed to AddKilledMidway: rng.Below draws from 0 to one less than
// this, so some kills land before the save finishes and some after.
constexpr int kKillHeadStartMax = 200000;  // a count a save may or may not finish within

std::string McastLine(const Channel& c) {
  return "@mcast:" + std::to_string(c.number) + ":" + c.name + ":" + c.address + ":" +
         std::to_string(c.port) + ":" + c.remark + ":" + std::to_string(c.group) + ":" +
         (c.hd ? "1" : "0") + "#";
}

// The channels of a file as written, in file order; none when it is not one.
std::optional<std::vector<Channel>> ParseChannels(const std::string& bytes, bool& orderByNumber) {
  std::vector<Channel> channels;
  // Any "@index:" line other than "@index:0#" means number order, and so does a file with no index
  // line at all.
  orderByNumber = true;
  const std::vector<std::string> lines = SplitLines(bytes);
  // The first line must be exactly the header; an empty input or any other first line is not a
  // channel list.
  if (lines.empty() || lines[0] != "IPTV multicast IP List") return std::nullopt;
  bool end = false;
  for (const std::string& line : lines) {
    // Reading stops at "@end#", so records after it are ignored, and a file that never reaches it
    // (one cut short, say) is rejected below.
    if (line == "@end#") {
      end = true;
      break;
    }
    if (line.starts_with("@index:")) orderByNumber = line != "@index:0#";
    // Non-record lines, such as the header, "@freq:" or unknown keys, are passed over.
    if (!line.starts_with("@mcast:") || !line.ends_with("#")) continue;
    std::vector<std::string> f;
    // Fields start after the seven characters of "@mcast:", and the trailing "#" is dropped first.
    // Splitting at every colon keeps empty fields, so the remark-less example above still yields
    // seven.
    std::size_t from = 7;
    const std::string body = line.substr(0, line.size() - 1);
    while (true) {
      const std::size_t colon = body.find(':', from);
      f.push_back(body.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
    // A single malformed record, such as "@mcast:7:broken#" with two fields, rejects the whole
    // file instead of being skipped.
    if (f.size() != 7) return std::nullopt;
    // atoi turns non-numeric text into 0; hd is true only for the text "1".
    channels.push_back({std::atoi(f[0].c_str()), f[1], f[2], std::atoi(f[3].c_str()), f[4],
                        std::atoi(f[5].c_str()), f[6] == "1"});
  }
  if (!end) return std::nullopt;
  return channels;
}

// Builds 1 to maxBytes bytes. About three picks in ten are a two-byte pair from the ranges below,
// taken only when both bytes fit; the rest come from ASCII letters, digits and space. No colon is
// ever drawn, so a name cannot add a field to a record.
std::string RandomName(Rng& rng, int maxBytes) {
  std::string text;
  const int length = rng.Between(1, maxBytes);
  while (static_cast<int>(text.size()) < length) {
    if (rng.Percent(30) && static_cast<int>(text.size()) + 2 <= length) {
      text += static_cast<char>(rng.Between(0xB0, 0xF7));
      text += static_cast<char>(rng.Between(0xA1, 0xFE));
    } else {
      text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789"[rng.Below(63)];
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Trailing spaces are stripped. If that leaves nothing, or the name starts with a space, an N
  // goes in front, so a name is never empty and never begins or ends with a space.
  if (text.empty() || text.front() == ' ') text.insert(text.begin(), 'N');
  return text;
}

// Every field is random: number 1 to 999 (so two channels can share one), an address from a small
// 224.x.y.z set, a remark empty half the time, group 0 to 5, and HD on a coin flip.
Channel RandomChannel(Rng& rng) {
  Channel c;
  c.number = rng.Between(1, 999);
  c.name = RandomName(rng, 20);
  c.address = "224." + std::to_string(rng.Between(1, 3)) + "." + std::to_string(rng.Between(1, 9)) + "." +
              std::to_string(rng.Between(1, 30));
  c.port = rng.Between(1000, 9999);
  c.remark = rng.Percent(50) ? std::string() : RandomName(rng, 10);
  c.group = rng.Between(0, 5);
  c.hd = rng.Percent(50);
  return c;
}

// Step kinds, chosen by the index Do receives; kActionCount only counts them and makes Do return
// "?".
enum Action : std::size_t {
  kAdd,
  kModify,
  kDelete,
  kOrder,
  kPeriod,
  kHandEdit,
  kHandEditReadAgain,
  kHandBadLine,
  kHandUnknownKey,
  kHandAfterEnd,
  kHandCutShort,
  kSlowWriter,
  kReadConfigAgain,
  kSighup,
  kRestart,
  kKillMidSave,
  kAir,
  kPlantLink,
  kActionCount,
};

// Drives the sender through operator saves, hand edits, reloads, restarts, kills and planted
// links. After each step Check holds the file and the air to what the steps allowed; the fields
// carry each step's expectations to the next Check.
class TidewellWorld final : public World {
 public:
  // The fixed seed makes the four starting channels the same on every run. known_ is read back
  // from disk so the first Check finds no unasked write.
  TidewellWorld() {
    std::vector<std::string> lines = {"IPTV multicast IP List", "@freq:200#", "@version:3#", "@index:1#"};
    Rng rng(1);
    for (int i = 0; i < 4; ++i) lines.push_back(McastLine(RandomChannel(rng)));
    lines.push_back("@end#");
    WriteReplacing(tidewell_.ConfigPath(), JoinLines(lines));
    known_ = ReadWhole(tidewell_.ConfigPath());
    AfterLoad(tidewell_.Start(false));
  }

  // Performs one step and returns a line naming it and how the program answered. Any expectation
  // it creates goes into save_, keptAir_, killedBefore_ or known_ for the next Check.
  std::string Do(std::size_t action, Rng& rng) override {
    switch (static_cast<Action>(action)) {
      case kAdd: {
        const Channel c = RandomChannel(rng);
        // An Add may change only the "@version:" line; every other line of the old file must
        // survive the save.
        return Edit("Add " + McastLine(c), [&] { return tidewell_.Add(c); },
                    [](const std::string& line) { return line.starts_with("@version:"); });
      }
      case kModify: {
        const auto channels = tidewell_.Channels();
        if (channels.empty()) return "Modify: no channel";
        const std::size_t row = static_cast<std::size_t>(rng.Below(static_cast<int>(channels.size())));
        const Channel c = RandomChannel(rng);
        const std::string old = McastLine(channels[row]);
        // The row comes from the table as the program shows it; the save may drop only that row's
        // old record and the "@version:" line.
        return Edit("Modify row " + std::to_string(row) + " to " + McastLine(c),
                    [&] { return tidewell_.Modify(row, c); },
                    [old](const std::string& line) { return line == old || line.starts_with("@version:"); });
      }
      case kDelete: {
        const auto channels = tidewell_.Channels();
        if (channels.empty()) return "Delete: no channel";
        const std::size_t row = static_cast<std::size_t>(rng.Below(static_cast<int>(channels.size())));
        const std::string old = McastLine(channels[row]);
        // Only the deleted row's record and the "@version:" line may disappear.
        return Edit("Delete row " + std::to_string(row), [&] { return tidewell_.Delete(row); },
                    [old](const std::string& line) { return line == old || line.starts_with("@version:"); });
      }
      case kOrder: {
        // Flips the current setting, so two order steps in a row come back to the start; only
        // "@index:" and "@version:" may change.
        const bool on = !tidewell_.OrderByNumber();
        return Edit(std::string("Order by Number ") + (on ? "on" : "off"),
                    [&] { return tidewell_.SetOrderByNumber(on); },
                    [](const std::string& line) { return line.starts_with("@index:") || line.starts_with("@version:"); });
      }
      case kPeriod: {
        // One period in ten is drawn from 0 to 9 ms, the rest from 10 to 2000 ms; only "@freq:"
        // and "@version:" may change.
        const int ms = rng.Percent(10) ? rng.Between(0, 9) : rng.Between(10, 2000);
        return Edit("Send Rate(ms) " + std::to_string(ms), [&] { return tidewell_.SetSendPeriod(ms); },
                    [](const std::string& line) { return line.starts_with("@freq:") || line.starts_with("@version:"); });
      }
      case kHandEdit:
        return HandEdit(rng, [&](std::vector<std::string>& lines) {
          const Channel c = RandomChannel(rng);
          // Inserted before the file's last line, which is "@end#" in an intact file.
          lines.insert(lines.end() - 1, McastLine(c));
          return "a channel added: " + McastLine(c);
        });
      case kHandEditReadAgain: {
        // The same hand edit, followed at once by ReadConfigAgain(false), whose outcome
        // ReadAndNote records.
        const std::string edited = HandEdit(rng, [&](std::vector<std::string>& lines) {
          const Channel c = RandomChannel(rng);
          lines.insert(lines.end() - 1, McastLine(c));
          return "a channel added: " + McastLine(c);
        });
        return edited + "; " + ReadAndNote("Reload Config.", [&] { return tidewell_.ReadConfigAgain(false); });
      }
      case kHandBadLine:
        return HandEdit(rng, [&](std::vector<std::string>& lines) {
          const std::string bad = "@mcast:" + std::to_string(rng.Between(1, 999)) + ":broken#";
          // After the header where there is one; a cut-short file may hold only a line or two.
          const int last = static_cast<int>(lines.size()) - 1;
          // With a nine-line file, last is 8 and the line goes at position 4 to 8, after the four
          // header lines. With two lines, last is 1, so the only place is before the second line.
          lines.insert(lines.begin() + rng.Between(std::min(4, last), last), bad);
          return "a bad line: " + bad;
        });
      case kHandUnknownKey:
        return HandEdit(rng, [&](std::vector<std::string>& lines) {
          const std::string unknown = "@colour:" + std::to_string(rng.Below(100)) + "#";
          // Position 1 to the last, so always after the header line and before the final line.
          lines.insert(lines.begin() + rng.Between(1, static_cast<int>(lines.size()) - 1), unknown);
          return "an unknown key: " + unknown;
        });
      case kHandAfterEnd:
        return HandEdit(rng, [&](std::vector<std::string>& lines) {
          // Appended after the final line, so in an intact file it sits past "@end#", where
          // ParseChannels ignores it.
          lines.push_back(McastLine(RandomChannel(rng)));
          return "a record after @end#";
        });
      case kHandCutShort:
        return HandEdit(rng, [&](std::vector<std::string>& lines) {
          // Keeps 1 to size-1 lines, so at least the last line always goes: a nine-line file keeps
          // 1 to 8.
          const std::size_t keep = static_cast<std::size_t>(rng.Between(1, static_cast<int>(lines.size()) - 1));
          lines.resize(keep);
          return "cut short after " + std::to_string(keep) + " lines";
        });
      case kSlowWriter: {
        // A tool rewrites the file as it was, in place and in two pieces;
        // the sender is told to reload in the pause.
        const auto bytes = ReadWhole(tidewell_.ConfigPath());
        if (!bytes || bytes->size() < 2) return "slow writer: no file";
        // cut lies in 1..size-1, so the reload in the pause sees a file that is neither empty nor
        // whole; two bytes is the least that can be split this way.
        const std::size_t cut = static_cast<std::size_t>(rng.Between(1, static_cast<int>(bytes->size()) - 1));
        WriteInPlace(tidewell_.ConfigPath(), bytes->substr(0, cut));
        std::string during = rng.Percent(50) ? ReadAndNote("SIGHUP", [&] { return tidewell_.Sighup(); })
                                             : ReadAndNote("Reload Config. (Keep Table On Air)",
                                                      [&] { return tidewell_.ReadConfigAgain(false); });
        // The full original bytes go back, so the file ends as it began and known_ still matches
        // it.
        WriteInPlace(tidewell_.ConfigPath(), *bytes);
        return "slow writer: " + std::to_string(cut) + " of " + std::to_string(bytes->size()) + " bytes, " +
               during + ", then the rest";
      }
      case kReadConfigAgain: {
        const bool loadGood = rng.Percent(50);
        return ReadAndNote(std::string("Reload Config.") + (loadGood ? " (Load Good Records)" : " (Keep Table On Air)"),
                      [&] { return tidewell_.ReadConfigAgain(loadGood); });
      }
      case kSighup:
        return ReadAndNote("SIGHUP", [&] { return tidewell_.Sighup(); });
      case kRestart: {
        const bool loadGood = rng.Percent(50);
        return ReadAndNote(std::string("restart") + (loadGood ? " (Load Good Records)" : ""),
                      [&] { return tidewell_.Restart(loadGood); });
      }
      case kKillMidSave: {
        const auto before = ReadWhole(tidewell_.ConfigPath());
        const Channel c = RandomChannel(rng);
        tidewell_.AddKilledMidway(c, rng.Below(kKillHeadStartMax));
        killedBefore_ = before.value_or("<none>");
        // The process died with its save: it is started again on the file.
        const bool landed = ReadWhole(tidewell_.ConfigPath()) != before;
        return std::string("an Add's save killed midway (") + (landed ? "it landed" : "the old file stayed") +
               "), then " +
               ReadAndNote("restart", [&] { return tidewell_.Restart(false); });
      }
      case kAir: {
        // One to three tables' worth of sections pass with nothing else changed.
        tidewell_.RunCycles(tidewell_.SectionsPerTable() * static_cast<std::size_t>(rng.Between(1, 3)));
        return "the air goes on";
      }
      case kPlantLink: {
        // Someone with write access to the folder links a file the program
        // writes to a file elsewhere.
        // (config.txt itself is the operator's: a link there is theirs.)
        const std::string name = rng.Percent(50) ? ".tidewell.sent" : "config.txt.bak";
        // Plant returns the step's description; CheckNothingWrittenOutside then fails if the
        // program later writes through the link.
        return links_.Plant(dir_.Path(), name);
      }
      case kActionCount: break;
    }
    // Reached only for kActionCount or an index outside the enum.
    return "?";
  }

  // Order matters here. The save and kill checks move known_ to the bytes those steps legitimately
  // wrote before CheckNothingWrittenUnasked compares, or each of those writes would be reported as
  // unasked.
  std::optional<CheckFailure> Check(std::uint64_t& checks) override {
    if (auto failed = CheckNothingWrittenOutside(links_, checks)) return failed;
    // Every step lets the table go round once, so the boxes see each change.
    tidewell_.RunCycles(tidewell_.SectionsPerTable() + 1);
    if (auto failed = CheckOneContentPerVersion(tidewell_.Air(), checks)) return failed;
    const std::string config = tidewell_.ConfigPath();
    if (auto failed = CheckSaveKeepsLines(save_, config, LineScope::kPlain, known_, checks)) return failed;
    ++checks;
    // After a kill, a changed file must still parse as a whole list. Either way its bytes become
    // known_, since the restart may rewrite nothing further.
    if (killedBefore_) {
      const std::string before = *killedBefore_;
      killedBefore_.reset();
      const std::string now = ReadWhole(config).value_or("<none>");
      bool order = true;
      if (now != before && !ParseChannels(now, order)) {
        return Failure("kill-leaves-file-whole", "a save killed midway left a file cut short");
      }
      known_ = now;
    }
    if (auto failed = CheckNothingWrittenUnasked(config, known_, checks)) return failed;

    ++checks;  // 5. a reload that could not read the whole file keeps the air
    // keptAir_ is consumed here, so a kept table is checked once, after the cycles run above.
    if (keptAir_) {
      const auto kept = *keptAir_;
      keptAir_.reset();
      if (tidewell_.Channels() != kept) {
        return Failure("air-kept-on-bad-reload", "a reload that did not read the whole file changed the table");
      }
    }

    // Compared only while the last save or full load has made the table match the file, and only
    // while broadcasting.
    if (tableIsFile_ && tidewell_.Broadcasting()) {  // 2. the air is what the file says
      ++checks;
      if (auto problem = AirAgainstFile()) return Failure("air-matches-file", *problem);
    }
    return std::nullopt;
  }

 private:
  // Runs an operator edit and leaves a SaveExpectation for the next Check: the bytes before (empty
  // when there is no file), which lines may change, and whether the edit reported kSaved. A
  // successful save also marks the table as the file's.
  std::string Edit(const std::string& what, const std::function<EditOutcome()>& edit,
                   std::function<bool(const std::string&)> mayChange) {
    const std::string before = ReadWhole(tidewell_.ConfigPath()).value_or("");
    const EditOutcome outcome = edit();
    if (outcome == EditOutcome::kSaved) tableIsFile_ = true;
    save_ = SaveExpectation{before, std::move(mayChange), outcome == EditOutcome::kSaved, what};
    return what + (outcome == EditOutcome::kSaved ? ": saved" : outcome == EditOutcome::kRefused ? ": refused" : ": not saved");
  }

  // Rewrites the file outside the program, as a colleague would, and takes the result as known_ so
  // the next Check does not call it an unasked write. Files under two lines are left alone because
  // the edits insert before, or index up to, the last line.
  std::string HandEdit(Rng&, const std::function<std::string(std::vector<std::string>&)>& edit) {
    const auto bytes = ReadWhole(tidewell_.ConfigPath());
    if (!bytes) return "hand edit: no file";
    std::vector<std::string> lines = SplitLines(*bytes);
    if (lines.size() < 2) return "hand edit: too short";
    const std::string what = edit(lines);
    WriteReplacing(tidewell_.ConfigPath(), JoinLines(lines));
    known_ = ReadWhole(tidewell_.ConfigPath());
    // The program still holds its old table, so the air is not compared with the new file until a
    // load applies it in full.
    tableIsFile_ = false;
    return "hand edit: " + what;
  }

  void AfterLoad(const LoadOutcome& outcome) {
    // A failed or partial load leaves tableIsFile_ as it was.
    if (outcome.applied && !outcome.partial) tableIsFile_ = true;
  }

  std::string ReadAndNote(const std::string& what, const std::function<LoadOutcome()>& read) {
    const auto before = tidewell_.Channels();
    const bool onAir = tidewell_.Broadcasting();
    const LoadOutcome outcome = read();
    AfterLoad(outcome);
    // If the sender was on air and the read either loaded nothing or loaded in part without
    // applying, the old table goes to keptAir_ for Check to require unchanged. A step labelled
    // exactly "restart" is not held to this.
    if (onAir && (!outcome.loaded || (outcome.partial && !outcome.applied)) && what != "restart") {
      keptAir_ = before;
    }
    return what + (outcome.loaded ? (outcome.partial ? ": read in part" : ": read") : ": not read") +
           (outcome.applied ? ", applied" : ", not applied");
  }

  // Rebuilds what the air should carry from the file. Returns nullopt when the file is missing or
  // not a whole list, since there is then nothing to compare.
  std::optional<std::string> AirAgainstFile() {
    const auto bytes = ReadWhole(tidewell_.ConfigPath());
    if (!bytes) return std::nullopt;
    bool order = true;
    auto channels = ParseChannels(*bytes, order);
    if (!channels) return std::nullopt;
    // stable_sort keeps channels with equal numbers in file order.
    if (order) std::stable_sort(channels->begin(), channels->end(), [](const Channel& a, const Channel& b) { return a.number < b.number; });
    channels->resize(std::min(channels->size(), tidewell_.ChannelsThatFit(*channels)));
    tidewell_.Air().Mark();
    // Two tables plus one section after the mark leave room for a whole table that begins after
    // it.
    tidewell_.RunCycles(2 * tidewell_.SectionsPerTable() + 1);
    const auto air = tidewell_.Air().TableSinceMark();
    // Finding no whole table is accepted only when no channel from the file fits.
    if (!air) return channels->empty() ? std::nullopt : std::optional<std::string>("no whole table came in two rounds");
    if (air->second.size() != channels->size()) {
      return std::to_string(air->second.size()) + " channels on the air, the file has " +
             std::to_string(channels->size()) + " that fit";
    }
    for (std::size_t i = 0; i < channels->size(); ++i) {
      Channel want = (*channels)[i];
      want.remark.clear();  // not sent
      Channel got = air->second[i];
      if (!(want == got)) return "channel " + std::to_string(i) + " on the air is not the file's " + McastLine((*channels)[i]);
    }
    return std::nullopt;
  }

  PlantedLinks links_;
  // Declared before tidewell_, so the folder exists when tidewell_ is built from its path and is
  // destroyed after it.
  testsupport::TempDir dir_{"sim-tidewell"};
  TidewellAdapter tidewell_{dir_.Path()};
  // The bytes the file should hold, or nullopt for no file. Updated at start-up, by hand edits, by
  // accepted saves and kills, and after any change already reported.
  std::optional<std::string> known_;
  // Set by Edit and consumed by the next Check.
  std::optional<SaveExpectation> save_;
  std::optional<std::string> killedBefore_;
  // The table a failed or partial reload had to leave on air.
  std::optional<std::vector<Channel>> keptAir_;
  // True after a save or a fully applied load, false after a hand edit.
  bool tableIsFile_ = false;
};

}  // namespace

Program TidewellProgram() {
  Program program;
  program.name = "tidewell";
  // Entries follow the Action enum one for one, eighteen names for eighteen kinds.
  program.actions = {
      {"add", 4},          {"modify", 3},          {"delete", 2},         {"order", 1},
      {"period", 1},       {"hand-edit", 2},       {"hand-edit-reloaded", 2}, {"hand-bad-line", 1},  {"hand-unknown-key", 1},
      {"hand-after-end", 1}, {"hand-cut-short", 1}, {"slow-writer", 2}, {"reload-config", 3}, {"sighup", 2},
      {"restart", 2},      {"kill-mid-save", 1},   {"air", 2},            {"plant-link", 1},
  };
  program.makeWorld = [] { return std::make_unique<TidewellWorld>(); };
  return program;
}

}  // namespace sim
