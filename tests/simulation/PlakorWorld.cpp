// The ad sender's world: an operator at the catalogue, a colleague editing
// the file by hand, the sender process and its signals, and the boxes.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plakor/config/IniSnapshot.h"
#include "tests/simulation/FileModel.h"
#include "tests/simulation/PlakorAdapter.h"
#include "tests/simulation/Simulation.h"
#include "tests/simulation/WorldChecks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/BmpBuilder.h"

namespace sim {
namespace {

constexpr int kKillHeadStartMax = 200000;  // a count a save may or may not finish within

// Upper limit on waiting for loads to end and for the air to send what was asked; passing it sets
// hang_, which Check reports as no-hang.
constexpr auto kHangBound = std::chrono::seconds(10);
// AirAgainstFiles keeps at most 255 of these chunks of a picture, so anything beyond 255 * 3072 =
// 783360 bytes is not expected on the air.
constexpr std::size_t kChunkBytes = 3072;
// Caps the total_pic read from the file, so a large count never makes AirAgainstFiles scan more
// than 255 sections.
constexpr int kMaxAdNumber = 255;
// Each side of a generated picture is drawn from 1 to 40 pixels.
constexpr int kMaxPictureSide = 40;
constexpr int kChannelPositions = 12;  // ticks go to the first few channels

// A 24-bit BMP of w x h pixels, its colours from `seed`.
std::string MakeBmp(int w, int h, std::uint64_t seed) {
  // Pixel bytes are the padded row length times the height; the header is built for exactly that
  // many and the loop below fills them in.
  const int pixels = testsupport::Bmp24RowBytes(w) * h;
  const auto header = testsupport::BmpWithInfoHeader(w, h, 24, 0, static_cast<std::size_t>(pixels),
                                                     static_cast<std::uint32_t>(pixels));
  std::string bytes(header.begin(), header.end());
  // Each byte mixes a shift of the seed with its own index, so two seeds almost always give
  // different pictures.
  for (int i = 0; i < pixels; ++i) {
    bytes[testsupport::kBmpHeaderBytes + static_cast<std::size_t>(i)] =
        static_cast<char>((seed >> (i % 56)) + static_cast<std::uint64_t>(i));
  }
  return bytes;
}

// A short text in the boxes' code page: letters, digits and GBK pairs.
std::string RandomText(Rng& rng, int maxBytes) {
  std::string text;
  // The loop fills exactly `length` bytes: a two-byte pair is only added when both bytes fit, so
  // the text never ends on half a pair.
  const int length = rng.Below(maxBytes + 1);
  while (static_cast<int>(text.size()) < length) {
    if (rng.Percent(30) && static_cast<int>(text.size()) + 2 <= length) {
      // Lead byte from 0xB0 to 0xF7, trail byte from 0xA1 to 0xFE.
      text += static_cast<char>(rng.Between(0xB0, 0xF7));
      text += static_cast<char>(rng.Between(0xA1, 0xFE));
    } else {
      text += "abcdefghijklmnopqrstuvwxyz0123456789"[rng.Below(36)];
    }
  }
  return text;
}

// Do casts the number it is given straight to this enum, so the order here must stay that of
// program.actions in PlakorProgram: add-ad first, plant-link last.
enum Action : std::size_t {
  kAddAd,
  kDeleteAd,
  kRenameAd,
  kChangeField,
  kTickChannel,
  kReplacePicture,
  kHandEditWithVersion,
  kHandEditSameVersion,
  kHandRenumber,
  kSlowWriter,
  kFileAway,
  kSighup,
  kReloadStorm,
  kStopStart,
  kRestart,
  kKillMidSave,
  kAir,
  kWindowRefresh,
  kPlantLink,
  kActionCount,
};

// Each Do changes the files, the process or the window and returns what it did. It leaves notes in
// the fields (save_, killed_, hang_, airShrank_, checkAir_, known_) that the next Check reads and
// clears.
class PlakorWorld final : public World {
 public:
  PlakorWorld() {
    // Seeds 7919, 15838 and 23757 give p1.bmp to p3.bmp, which the three sections below name.
    for (int i = 1; i <= 3; ++i) NewPicture(static_cast<std::uint64_t>(i) * 7919);
    // total_pic=3 matches the three [pic-N] sections built below, so the sender starts with three
    // ads.
    std::vector<std::string> lines = {"[system]", "total_pic=3", "ad_version=0", "bitrate=100"};
    for (int n = 1; n <= 3; ++n) {
      lines.insert(lines.end(),
                   {"[pic-" + std::to_string(n) + "]", "path=" + pictures_[n - 1], "name=ad" + std::to_string(n),
                    "adv_type=" + std::to_string(n % 2), "pic_type=2", "text1=hello", "text2=",
                    "pos_x=100", "pos_y=200", "duration=5", "stb_type=2", "program_no=0,1"});
    }
    WriteReplacing(plakor_.ConfigPath(), JoinLines(lines));
    // known_ is what CheckNothingWrittenUnasked compares the file with, so it must hold the
    // world's own write before the sender runs.
    known_ = ReadWhole(plakor_.ConfigPath());
    plakor_.RefreshWindow();
    Start(false);
    // The first Check after construction compares the air with the files.
    checkAir_ = true;
  }

  std::string Do(std::size_t action, Rng& rng) override {
    switch (static_cast<Action>(action)) {
      case kAddAd: return AddAd(rng);
      case kDeleteAd: return DeleteAd(rng);
      case kRenameAd: return EditKey(rng, "name", RandomText(rng, 20));
      case kChangeField: return ChangeField(rng);
      case kTickChannel: return TickChannel(rng);
      case kReplacePicture: return ReplacePicture(rng);
      case kHandEditWithVersion: return HandEdit(rng, true);
      case kHandEditSameVersion: return HandEdit(rng, false);
      case kHandRenumber: return HandRenumber(rng);
      case kSlowWriter: return SlowWriter(rng);
      case kFileAway: return FileAway(rng);
      case kSighup: return Reload("SIGHUP");
      case kReloadStorm: return ReloadStorm(rng);
      case kStopStart:
        plakor_.StopEngine();
        Start(false);
        return "Stop, then Start";
      case kRestart:
        Start(true);
        return "the sender restarted (.plakor.sent kept)";
      case kKillMidSave: return KillMidSave(rng);
      case kAir: {
        // One pass plus 30 datagrams, see PumpPasses.
        const std::size_t sent = PumpPasses(1);
        return std::to_string(sent) + " datagrams on the air";
      }
      case kWindowRefresh:
        plakor_.RefreshWindow();
        return "the window reads the catalogue again";
      case kPlantLink: {
        // Someone with write access to the folder links a file the program
        // keeps for itself to a file elsewhere. (A link the operator makes for
        // adv_config.ini itself is the operator's: a save replaces its target,
        // as an editor does.)
        const std::string name = rng.Percent(50) ? ".plakor.status" : ".plakor.sent";
        return links_.Plant(dir_.Path(), name);
      }
      case kActionCount: break;
    }
    return "?";
  }

  // Each test that runs adds to `checks`, and the first failure ends the check. Notes left by Do
  // (killed_, airShrank_, checkAir_) are cleared once read; hang_ is not, so a hang keeps failing.
  std::optional<CheckFailure> Check(std::uint64_t& checks) override {
    if (auto failed = CheckNothingWrittenOutside(links_, checks)) return failed;
    ++checks;
    if (hang_) return Failure("no-hang", *hang_);
    if (auto failed = CheckOneContentPerVersion(plakor_.Air(), checks)) return failed;
    const std::string config = plakor_.ConfigPath();
    if (auto failed = CheckSaveKeepsLines(save_, config, LineScope::kIniSection, known_, checks)) return failed;
    ++checks;
    if (killed_) {
      // `before` is the file as it was before the killed save, and `whole` is what that save gave
      // on a copy.
      const auto [before, whole] = *killed_;
      killed_.reset();
      const std::string now = ReadWhole(config).value_or("<none>");
      if (now != before && now != whole) {
        return Failure("kill-leaves-file-whole", "a save killed midway left neither the old nor the new file");
      }
      // Whichever of the two stands becomes the file the world knows, so the next check does not
      // take it for an unasked write.
      known_ = now;
    }
    if (auto failed = CheckNothingWrittenUnasked(config, known_, checks)) return failed;

    ++checks;  // 5. a reload that read less never empties the air
    if (airShrank_) {
      const std::string message = *airShrank_;
      airShrank_.reset();
      return Failure("air-kept-on-bad-reload", message);
    }

    ++checks;  // 5. every ad comes round once per pass
    if (plakor_.Sending()) {
      const std::uint64_t pass = plakor_.DatagramsPerPass();
      const std::uint64_t now = plakor_.Air().Sent();
      // A reload may land just before an ad's turn and the new store may
      // start its pass elsewhere: two passes is the most an ad may wait.
      const std::uint64_t bound = 2 * pass + 30;
      for (const auto& [table, seen] : plakor_.Air().LastSeen()) {
        // LastSeen holds the Sent() count at each ad's last sighting, so this difference is how
        // many datagrams have passed since it was last seen.
        if (now - seen > bound) {
          return Failure("ads-come-round", "ad " + std::to_string(table + 1) + " not sent for " +
                                            std::to_string(now - seen) + " datagrams, one pass is " +
                                            std::to_string(pass));
        }
      }
    }

    if (checkAir_) {  // 2. the quiet world's air is what the files say
      checkAir_ = false;
      ++checks;
      if (auto problem = AirAgainstFiles()) return Failure("air-matches-files", *problem);
    }
    return std::nullopt;
  }

 private:
  std::string Folder() const { return dir_.Path(); }

  // The name is taken from the list's size, and the list only grows, so p<k>.bmp names never
  // repeat. The sizes come from an Rng seeded with `seed`.
  std::string NewPicture(std::uint64_t seed) {
    const std::string name = "p" + std::to_string(pictures_.size() + 1) + ".bmp";
    Rng rng(seed);
    WriteReplacing(Folder() + "/" + name,
                   MakeBmp(rng.Between(1, kMaxPictureSide), rng.Between(1, kMaxPictureSide), seed));
    pictures_.push_back(name);
    return name;
  }

  // Everything a load reads, to tell whether the ads may have changed.
  std::string LoadInputs() const {
    // Missing files read as "<unreadable>" or "-", so a file vanishing also changes the result.
    std::string inputs = ReadWhole(plakor_.ConfigPath()).value_or("<unreadable>");
    for (const std::string& picture : pictures_) inputs += ReadWhole(Folder() + "/" + picture).value_or("-");
    return inputs;
  }

  // Waits for `target` loads, letting the air go on meanwhile.
  bool SettleLoads(std::uint64_t target, const std::string& what) {
    const bool done = testsupport::WaitUntil(
        [&] {
          if (plakor_.LoadsDone() >= target) return true;
          if (plakor_.Sending()) plakor_.Air().Pump(1, std::chrono::milliseconds(5));
          return false;
        },
        kHangBound);
    if (!done) hang_ = what + ": no load ended within " + std::to_string(kHangBound.count()) + " s";
    return done;
  }

  void AfterLoad(const std::string& inputs, int adsBefore, bool fileWhole) {
    // Only a load of changed inputs resets the waiting counts that ads-come-round uses. A reload
    // of the same files keeps them, so an ad it never sends still shows up.
    if (inputs != loadedInputs_) plakor_.Air().ResetLastSeen();
    loadedInputs_ = inputs;
    // Only loads of a file being written or away are checked here. Start passes 0 ads before, so
    // it never sets airShrank_.
    if (!fileWhole && adsBefore > 0 && plakor_.AdsOnAir() < adsBefore) {
      airShrank_ = "a reload of a file being written took " + std::to_string(plakor_.AdsOnAir()) +
                   " ads off the air's " + std::to_string(adsBefore);
    }
  }

  void Start(bool newProcess) {
    const std::string inputs = LoadInputs();
    // A new process is awaited until its own count reaches 1; an engine start in the same process
    // waits for one load more than it has now.
    const std::uint64_t target = newProcess ? 1 : plakor_.LoadsDone() + 1;
    if (newProcess) {
      plakor_.Restart();
    } else {
      plakor_.StartEngine();
    }
    plakor_.Air().ResetLastSeen();
    if (SettleLoads(target, "Start")) AfterLoad(inputs, 0, true);
    // While a slow writer or a missing file is in play, quiet_ is false and no air check is
    // scheduled.
    checkAir_ = quiet_;
  }

  std::string Reload(const std::string& what, bool fileWhole = true) {
    const std::string inputs = LoadInputs();
    const int before = plakor_.AdsOnAir();
    const std::uint64_t target = plakor_.LoadsDone() + 1;
    plakor_.Reload();
    if (SettleLoads(target, what)) AfterLoad(inputs, before, fileWhole);
    // The air is compared with the files only after a reload of a whole file in a quiet world.
    checkAir_ = quiet_ && fileWhole;
    const std::string problem = plakor_.ReloadProblem();
    return what + (problem.empty() ? std::string() : " (refused: " + problem + ")") + ", " +
           std::to_string(plakor_.AdsOnAir()) + " ads on the air";
  }

  std::size_t PumpPasses(int passes) {
    if (!plakor_.Sending()) return 0;
    // A pass of datagrams times `passes`, plus 30. For example, 40 a pass and 2 passes give 110.
    const std::size_t count = static_cast<std::size_t>(plakor_.DatagramsPerPass()) * static_cast<std::size_t>(passes) + 30;
    const std::size_t sent = plakor_.Air().Pump(count, kHangBound);
    // Sending fewer while the sender has stopped is no hang; sending fewer while it still sends is
    // one.
    if (sent < count && plakor_.Sending()) hang_ = "the air stopped after " + std::to_string(sent) + " datagrams";
    return sent;
  }

  void ExpectSave(const std::string& before, WriteResult result, std::string what,
                  std::function<bool(const std::string&)> mayChange) {
    // CheckSaveKeepsLines compares the file with `before`. Only lines for which mayChange is true
    // may differ, and only when the result says the save was written.
    save_ = SaveExpectation{before, std::move(mayChange), result == WriteResult::kWritten, std::move(what)};
  }

  static std::string Describe(WriteResult result) {
    switch (result) {
      case WriteResult::kWritten: return "saved";
      case WriteResult::kRefused: return "refused";
      case WriteResult::kFailed: return "save failed";
    }
    return "?";
  }

  static bool IsVersionOrCount(const std::string& line) {
    // The lines these predicates see carry their section header in front, as in
    // "[system]ad_version=3".
    return line.starts_with("[system]ad_version=") || line.starts_with("[system]total_pic=");
  }

  // The section of `bytes` that holds the entry the window shows as number
  // n: where its writes may land; none when no section holds it any more.
  std::optional<std::string> SectionHolding(const std::string& bytes, int n) const {
    const auto shown = plakor_.WindowIdentity(n);
    if (!shown) return std::nullopt;
    const std::string header = "[pic-" + std::to_string(n) + "]";
    std::string path;
    std::string name;
    bool pathSeen = false;
    bool nameSeen = false;
    bool in = false;
    for (const std::string& line : SplitLines(bytes)) {
      if (line.starts_with("[")) {
        // A second header after the matching one ends the section, so `in` stays true after a
        // match.
        if (in) break;
        in = line == header;
        continue;
      }
      if (!in) continue;
      if (!pathSeen && line.starts_with("path=")) {
        path = line.substr(5);
        pathSeen = true;
      }
      if (!nameSeen && line.starts_with("name=")) {
        name = line.substr(5);
        nameSeen = true;
      }
    }
    // Reached with `in` false only when no [pic-n] header exists.
    if (!in && path.empty()) return std::nullopt;
    if (path != shown->path || name != shown->name) return std::nullopt;
    return header;
  }

  std::string AddAd(Rng& rng) {
    const std::string before = ReadWhole(plakor_.ConfigPath()).value_or("");
    // Half the time, or whenever no picture exists yet, a fresh picture is made; otherwise an
    // existing one is reused.
    std::string picture = rng.Percent(50) || pictures_.empty() ? NewPicture(rng.Next())
                                                               : pictures_[static_cast<std::size_t>(rng.Below(static_cast<int>(pictures_.size())))];
    const int type = rng.Below(5);
    const std::string name = RandomText(rng, 16);
    const WriteResult result = plakor_.AddAd(type, picture, name);
    // Only the new section's lines and the two [system] counters may change.
    ExpectSave(before, result, "Add", IsVersionOrCount);
    plakor_.RefreshWindow();
    return "Add type " + std::to_string(type) + " " + picture + ": " + Describe(result);
  }

  // A write to one entry the window shows; only `key` of the section that
  // still holds that entry (and the version) may change.
  std::string OnEntry(Rng& rng, const std::string& what, const std::function<WriteResult(int)>& write,
                      const std::string& key) {
    // n is a number the window shows, not an index into the file, and the file may have been
    // edited since the window read it.
    const std::vector<int> entries = plakor_.Entries();
    if (entries.empty()) return what + ": no entry";
    const int n = entries[static_cast<std::size_t>(rng.Below(static_cast<int>(entries.size())))];
    const std::string before = ReadWhole(plakor_.ConfigPath()).value_or("");
    // The section is found before the write, because the write may change the very lines it is
    // found by.
    const std::optional<std::string> section = SectionHolding(before, n);
    const WriteResult result = write(n);
    ExpectSave(before, result, what + " ad " + std::to_string(n), [section, key](const std::string& line) {
      // If no section holds the entry, only ad_version may change; for example, editing text1 of
      // [pic-2] allows "[pic-2]text1=..." to change.
      return line.starts_with("[system]ad_version=") || (section && line.starts_with(*section + key + "="));
    });
    // The window reads the catalogue after every write, so the next action sees its numbering.
    plakor_.RefreshWindow();
    return what + " ad " + std::to_string(n) + ": " + Describe(result);
  }

  std::string EditKey(Rng& rng, const std::string& key, const std::string& value) {
    // value and key are captured by reference; this works because OnEntry calls the lambda before
    // returning.
    return OnEntry(rng, "set " + key + "=" + value, [&](int n) { return plakor_.EditKey(n, key, value); }, key);
  }

  // A delete renumbers the later entries: their sections may all change.
  std::string DeleteAd(Rng& rng) {
    const std::vector<int> entries = plakor_.Entries();
    if (entries.empty()) return "delete: no entry";
    const int n = entries[static_cast<std::size_t>(rng.Below(static_cast<int>(entries.size())))];
    const std::string before = ReadWhole(plakor_.ConfigPath()).value_or("");
    const bool held = SectionHolding(before, n).has_value();
    const WriteResult result = plakor_.DeleteAd(n);
    // Deleting ad 2 of 4 lets lines of [pic-2], [pic-3] and [pic-4] change. If the window's entry
    // was no longer in the file, only the two counters may.
    ExpectSave(before, result, "delete ad " + std::to_string(n), [held, n](const std::string& line) {
      if (IsVersionOrCount(line)) return true;
      if (!held || !line.starts_with("[pic-")) return false;
      // Skips "[pic-" and reads the section number that follows.
      return std::atoi(line.c_str() + 5) >= n;
    });
    plakor_.RefreshWindow();
    return "delete ad " + std::to_string(n) + ": " + Describe(result);
  }

  std::string ChangeField(Rng& rng) {
    // Eight cases with these value ranges: positions 0 to 65535, duration 0 to 3599, stb_type 0 to
    // 2, adv_type 0 to 4, or a path to an existing picture.
    switch (rng.Below(8)) {
      case 0: return EditKey(rng, "text1", RandomText(rng, 40));
      case 1: return EditKey(rng, "text2", RandomText(rng, 40));
      case 2: return EditKey(rng, "pos_x", std::to_string(rng.Below(65536)));
      case 3: return EditKey(rng, "pos_y", std::to_string(rng.Below(65536)));
      case 4: return EditKey(rng, "duration", std::to_string(rng.Below(3600)));
      case 5: return EditKey(rng, "stb_type", std::to_string(rng.Below(3)));
      case 6: return EditKey(rng, "adv_type", std::to_string(rng.Below(5)));
      default:
        // pictures_ is never empty here, since the constructor makes three.
        return EditKey(rng, "path", pictures_[static_cast<std::size_t>(rng.Below(static_cast<int>(pictures_.size())))]);
    }
  }

  std::string TickChannel(Rng& rng) {
    // Positions 0 to 11; ticking is drawn 60 out of 100 times, unticking the rest.
    const int position = rng.Below(kChannelPositions);
    const bool on = rng.Percent(60);
    return OnEntry(rng, std::string(on ? "tick" : "untick") + " channel " + std::to_string(position),
                   [&](int n) { return plakor_.TickChannel(n, position, on); }, "program_no");
  }

  std::string ReplacePicture(Rng& rng) {
    // The reference stays valid because nothing is added to pictures_ in this method.
    const std::string& name = pictures_[static_cast<std::size_t>(rng.Below(static_cast<int>(pictures_.size())))];
    const std::uint64_t seed = rng.Next();
    // Only a picture changes, not the catalogue, so the ads change while ad_version does not.
    WriteReplacing(Folder() + "/" + name,
                   MakeBmp(rng.Between(1, kMaxPictureSide), rng.Between(1, kMaxPictureSide), seed));
    return name + " replaced by other bytes";
  }

  // A colleague's editor: one key of one [pic-N] section, written over the file.
  std::string HandEdit(Rng& rng, bool raiseVersion) {
    const auto bytes = ReadWhole(plakor_.ConfigPath());
    if (!bytes) return "hand edit: no file";
    std::vector<std::string> lines = SplitLines(*bytes);
    std::vector<std::size_t> keyLines;
    bool inAd = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only keys inside [pic-...] sections are collected; a header line switches the mode for the
      // lines after it.
      if (lines[i].starts_with("[")) inAd = lines[i].starts_with("[pic-");
      else if (inAd && (lines[i].starts_with("text1=") || lines[i].starts_with("pos_x=") ||
                        lines[i].starts_with("duration=")))
        keyLines.push_back(i);
    }
    if (keyLines.empty()) return "hand edit: no key";
    const std::size_t at = keyLines[static_cast<std::size_t>(rng.Below(static_cast<int>(keyLines.size())))];
    const std::string key = lines[at].substr(0, lines[at].find('='));
    // text1 gets new text; pos_x and duration get a number from 0 to 2999.
    lines[at] = key + "=" + (key == "text1" ? RandomText(rng, 30) : std::to_string(rng.Below(3000)));
    if (raiseVersion) RaiseVersion(lines);
    WriteReplacing(plakor_.ConfigPath(), JoinLines(lines));
    // The colleague's write becomes the file the world knows, so it is not taken for the sender's.
    known_ = ReadWhole(plakor_.ConfigPath());
    return "hand edit: " + lines[at] + (raiseVersion ? ", ad_version raised" : ", ad_version left");
  }

  static void RaiseVersion(std::vector<std::string>& lines) {
    for (std::string& line : lines) {
      if (line.starts_with("ad_version=")) {
        // Only the first ad_version= line is raised, and it wraps at 32: 31 becomes 0.
        line = "ad_version=" + std::to_string((std::atoi(line.c_str() + 11) + 1) % 32);
        return;
      }
    }
  }

  // A colleague swaps two ads' numbers by editing the section headers.
  std::string HandRenumber(Rng& rng) {
    const auto bytes = ReadWhole(plakor_.ConfigPath());
    if (!bytes) return "renumber: no file";
    const std::vector<int> entries = plakor_.Entries();
    if (entries.size() < 2) return "renumber: fewer than two ads";
    const int a = entries[static_cast<std::size_t>(rng.Below(static_cast<int>(entries.size())))];
    int b = a;
    while (b == a) b = entries[static_cast<std::size_t>(rng.Below(static_cast<int>(entries.size())))];
    std::vector<std::string> lines = SplitLines(*bytes);
    const std::string ha = "[pic-" + std::to_string(a) + "]";
    const std::string hb = "[pic-" + std::to_string(b) + "]";
    for (std::string& line : lines) {
      // Each header is swapped in one pass, so the second test must not see a line the first one
      // just rewrote; the else keeps that.
      if (line == ha) line = hb;
      else if (line == hb) line = ha;
    }
    RaiseVersion(lines);
    WriteReplacing(plakor_.ConfigPath(), JoinLines(lines));
    known_ = ReadWhole(plakor_.ConfigPath());
    return "hand edit: ads " + std::to_string(a) + " and " + std::to_string(b) + " swapped";
  }

  // A writer that rewrites the file in place in two pieces, with a pause
  // in which the sender may be told to reload.
  std::string SlowWriter(Rng& rng) {
    const auto bytes = ReadWhole(plakor_.ConfigPath());
    if (!bytes || bytes->size() < 4) return "slow writer: no file";
    std::vector<std::string> lines = SplitLines(*bytes);
    RaiseVersion(lines);
    const std::string whole = JoinLines(lines);
    // Cut inside a line: a file cut where a line ends is a whole catalogue to
    // any reader, so only the follower's quiet time guards against that one.
    std::size_t cut = static_cast<std::size_t>(rng.Between(1, static_cast<int>(whole.size()) - 1));
    while (cut > 1 && (whole[cut - 1] == '\n' || whole[cut - 1] == '\r')) --cut;
    WriteInPlace(plakor_.ConfigPath(), whole.substr(0, cut));
    known_ = ReadWhole(plakor_.ConfigPath());
    std::string during = "nothing";
    // quiet_ is false while the file is half written, so Start and Reload schedule no air check on
    // it.
    quiet_ = false;
    if (rng.Percent(70)) during = Reload("SIGHUP", false);
    quiet_ = true;
    WriteInPlace(plakor_.ConfigPath(), whole);
    known_ = ReadWhole(plakor_.ConfigPath());
    return "slow writer: " + std::to_string(cut) + " of " + std::to_string(whole.size()) +
           " bytes, then " + during + ", then the rest";
  }

  // The file is gone, or a folder stands in its place, for a while.
  std::string FileAway(Rng& rng) {
    const std::string path = plakor_.ConfigPath();
    const std::string aside = Folder() + "/aside.ini";
    std::rename(path.c_str(), aside.c_str());
    const bool folder = rng.Percent(50);
    // Half the time a folder takes the file's place.
    if (folder) ::mkdir(path.c_str(), 0755);
    // known_ records the file as now absent, so the world's own move is not taken for an unasked
    // write.
    known_ = ReadWhole(path);
    quiet_ = false;
    std::string during = "nothing";
    if (rng.Percent(70)) during = Reload("SIGHUP", false);
    if (rng.Percent(30)) {
      plakor_.StopEngine();
      Start(false);
      during += ", Stop and Start";
    }
    quiet_ = true;
    // The folder must go before the rename can put the file back at that path.
    if (folder) ::rmdir(path.c_str());
    std::rename(aside.c_str(), path.c_str());
    known_ = ReadWhole(path);
    return std::string(folder ? "a folder stood in for" : "vanished:") + " adv_config.ini; " + during;
  }

  std::string ReloadStorm(Rng& rng) {
    // Between 8 and 12 reloads. A reload that never ends stops the storm, and hang_ then reports
    // it.
    const int reloads = rng.Between(8, 12);
    for (int i = 0; i < reloads; ++i) {
      const std::string inputs = LoadInputs();
      const int before = plakor_.AdsOnAir();
      const std::uint64_t target = plakor_.LoadsDone() + 1;
      plakor_.Reload();
      if (!SettleLoads(target, "reload storm")) break;
      // An ad the reload took off the air is no longer waited for.
      AfterLoad(inputs, before, true);
      // Half a pass plus one datagram between reloads, so each new store sends a little before the
      // next reload.
      if (plakor_.Sending()) plakor_.Air().Pump(plakor_.DatagramsPerPass() / 2 + 1, kHangBound);
    }
    return std::to_string(reloads) + " reloads, half a pass apart";
  }

  std::string KillMidSave(Rng& rng) {
    const std::vector<int> entries = plakor_.Entries();
    const auto before = ReadWhole(plakor_.ConfigPath());
    if (entries.empty() || !before) return "kill mid-save: nothing to edit";
    const int n = entries[static_cast<std::size_t>(rng.Below(static_cast<int>(entries.size())))];
    const std::string value = RandomText(rng, 40);
    // The whole file such a save gives, made on a copy.
    testsupport::TempDir copy("sim-plakor-copy");
    PlakorAdapter other(copy.Path());
    WriteReplacing(other.ConfigPath(), *before);
    other.RefreshWindow();
    other.EditKey(n, "text1", value);
    const std::string whole = ReadWhole(other.ConfigPath()).value_or("");
    // The head start is drawn from 0 to kKillHeadStartMax - 1, so the kill lands at varying points
    // of the save.
    SaveKilledMidway([&] { plakor_.EditKey(n, "text1", value); }, rng.Below(kKillHeadStartMax));
    // Check requires the file to be one of these two, then adopts it.
    killed_ = std::make_pair(*before, whole);
    plakor_.RefreshWindow();  // the window is opened again
    // Compares the optional read with the old bytes; a missing file also counts as landed.
    const bool landed = ReadWhole(plakor_.ConfigPath()) != before;
    return "a save of ad " + std::to_string(n) + "'s text1 killed midway (" +
           (landed ? "it landed" : "the old file stayed") + ")";
  }

  // The ads the files say, compared with one fresh reception of the air.
  std::optional<std::string> AirAgainstFiles() {
    const auto bytes = ReadWhole(plakor_.ConfigPath());
    if (!bytes || !plakor_.EngineRunning()) return std::nullopt;
    const plakor::IniSnapshot ini = plakor::IniSnapshot::FromBytes(*bytes);
    const int total = std::min(ini.GetInt("system", "total_pic"), kMaxAdNumber);
    std::map<int, AirAd> expected;
    for (int n = 1; n <= total; ++n) {
      const std::string section = "pic-" + std::to_string(n);
      int status = 0;
      const std::string path = ini.GetString(section, "path", status);
      // Sections with no path, an unreadable or empty picture, or an adv_type outside 0 to 4 give
      // no ad.
      if (status != 0 || path.empty()) continue;
      // A relative path is read from the world's folder.
      const auto picture = ReadWhole(path.starts_with("/") ? path : Folder() + "/" + path);
      if (!picture || picture->empty()) continue;
      const int type = ini.GetInt(section, "adv_type");
      if (type < 0 || type > 4) continue;
      AirAd ad;
      ad.tableId = n - 1;
      ad.picture.assign(picture->begin(), picture->begin() + static_cast<std::ptrdiff_t>(std::min(picture->size(), 255 * kChunkBytes)));
      ad.adType = type;
      const auto number = [&](const char* key, int fallback) {
        const int value = ini.GetInt(section, key);
        // A GetInt result of -2 is taken as the key being absent, so the fallback is used: 1000
        // for a position, 0 for duration and stb_type.
        return value == -2 ? fallback : value;
      };
      ad.posX = number("pos_x", 1000);
      ad.posY = number("pos_y", 1000);
      ad.duration = number("duration", 0);
      ad.stbType = number("stb_type", 0);
      ad.text1 = ini.GetString(section, "text1", status);
      if (status != 0) ad.text1.clear();
      ad.text2 = ini.GetString(section, "text2", status);
      if (status != 0) ad.text2.clear();
      const std::string list = ini.GetString(section, "program_no", status);
      if (status == 0) {
        std::size_t from = 0;
        // Splits on commas and skips empty items: "0,1" gives {0, 1}, "0,,3" gives {0, 3}, and ""
        // gives nothing.
        while (from <= list.size()) {
          const std::size_t comma = std::min(list.find(',', from), list.size());
          if (comma > from) ad.channels.push_back(std::atoi(list.substr(from, comma - from).c_str()));
          from = comma + 1;
        }
      }
      expected[ad.tableId] = std::move(ad);
    }
    if (expected.empty()) return std::nullopt;
    // A sender that cannot read what it sent before keeps the air silent, rightly
    // so only while its record is a link or not a record.
    if (!plakor_.Sending() && plakor_.RefusedForRecord()) {
      if (std::filesystem::is_symlink(Folder() + "/.plakor.sent")) return std::nullopt;
      return std::string("the sender refused for its record of what was sent, which is no link");
    }
    if (!plakor_.Sending()) return "the files list " + std::to_string(expected.size()) + " ads, nothing is sent";
    // Mark starts a fresh capture, so only what is sent from here on is decoded.
    plakor_.Air().Mark();
    PumpPasses(2);
    const std::map<int, AirAd> air = DecodeAds(plakor_.Air().TakeCaptured());
    for (const auto& [table, ad] : expected) {
      const auto it = air.find(table);
      const std::string which = "ad " + std::to_string(table + 1);
      if (it == air.end()) return which + " is in the files but not on the air";
      const AirAd& got = it->second;
      if (got.picture != ad.picture) return which + ": the picture on the air is not the file's";
      if (got.adType != ad.adType || got.posX != ad.posX || got.posY != ad.posY ||
          got.duration != ad.duration || got.stbType != ad.stbType)
        return which + ": the attributes on the air are not the file's";
      if (got.text1 != ad.text1 || got.text2 != ad.text2) return which + ": the texts on the air are not the file's";
      if (got.channels != ad.channels) return which + ": the channels on the air are not the file's";
    }
    for (const auto& [table, ad] : air) {
      if (!expected.contains(table)) return "ad " + std::to_string(table + 1) + " is on the air but not in the files";
    }
    return std::nullopt;
  }


  // Members start in this order, so dir_ must stay above plakor_, which is built from dir_.Path().
  PlantedLinks links_;
  testsupport::TempDir dir_{"sim-plakor"};
  std::vector<std::string> pictures_;
  PlakorAdapter plakor_{dir_.Path()};
  // The config bytes the world last wrote or accepted; none when no file stands there.
  std::optional<std::string> known_;
  std::optional<SaveExpectation> save_;
  // The file before a killed save and the file that save would give, kept until the next Check.
  std::optional<std::pair<std::string, std::string>> killed_;
  // Once set, it stays, and every later Check fails on it.
  std::optional<std::string> hang_;
  std::optional<std::string> airShrank_;
  // The inputs of the last load awaited, which AfterLoad compares with the next.
  std::string loadedInputs_;
  bool checkAir_ = false;
  // False while a slow writer or a missing file is in play.
  bool quiet_ = true;
};

}  // namespace

// Each action's name is paired with a number, and the list is in the order of the Action enum,
// which Do relies on. makeWorld builds a fresh PlakorWorld each time.
Program PlakorProgram() {
  Program program;
  program.name = "plakor";
  program.actions = {
      {"add-ad", 3},          {"delete-ad", 2},        {"rename-ad", 2},
      {"change-field", 4},    {"tick-channel", 3},     {"replace-picture", 2},
      {"hand-edit", 2},       {"hand-edit-same-version", 2},
      {"hand-renumber", 1},   {"slow-writer", 2},      {"file-away", 1},
      {"sighup", 4},          {"reload-storm", 1},     {"stop-start", 1},
      {"restart", 2},         {"kill-mid-save", 1},    {"air", 3},
      {"window-refresh", 2},  {"plant-link", 1},
  };
  program.makeWorld = [] { return std::make_unique<PlakorWorld>(); };
  return program;
}

}  // namespace sim
