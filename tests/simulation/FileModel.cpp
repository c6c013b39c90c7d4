/*
 * Gives the simulation its own view of files, apart from the programs' own readers and writers. A
 * write either overwrites in place or goes to a temporary beside the target that is then renamed
 * over it, which models two kinds of editor. PlantedLinks records each planted symlink's victim
 * and the victim's bytes, so WrittenThrough can compare them later. The line helpers split on LF
 * with an optional CR, tag each line with its INI section and count lost lines as a multiset.
 * SaveKilledMidway forks a save and kills it after a busy count.
 */
#include "tests/simulation/FileModel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace sim {

std::optional<std::string> ReadWhole(const std::string& path) {
  struct stat info {};
  // Calls stat first, so a missing path, a directory or a device gives nullopt instead of an empty
  // read; stat follows a symlink, so a link to a regular file still reads.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteInPlace(const std::string& path, const std::string& bytes) {
  // Truncates before writing; the result is the stream state after the write, so a failed open
  // also gives false.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteReplacing(const std::string& path, const std::string& bytes) {
  // The temporary sits beside the target, so the rename replaces path in one step; if the rename
  // fails, the temporary stays behind.
  const std::string temporary = path + ".hand-edit~";
  if (!WriteInPlace(temporary, bytes)) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string PlantLink(const std::string& path, const std::string& victim) {
  // The victim takes the link's former bytes, or a marker line when path was missing or not a
  // regular file, so any write through the link shows up as a change.
  const std::string bytes = ReadWhole(path).value_or("not the data folder's\n");
  WriteInPlace(victim, bytes);
  std::remove(path.c_str());
  // When symlink fails, path stays removed and the victim's actual contents are returned.
  if (::symlink(victim.c_str(), path.c_str()) != 0) return ReadWhole(victim).value_or("");
  return bytes;
}

std::string PlantedLinks::Plant(const std::string& folder, const std::string& name) {
  // Victims are numbered by how many were already planted, so each link gets its own file in the
  // outside folder.
  const std::string victim = outside_.File("victim-" + std::to_string(victims_.size()));
  victims_.emplace_back(victim, PlantLink(folder + "/" + name, victim));
  return name + " made a link to " + victim;
}

std::optional<std::string> PlantedLinks::WrittenThrough() const {
  for (const auto& [victim, bytes] : victims_)
    if (ReadWhole(victim) != bytes) return victim;
  return std::nullopt;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    // A last line without a newline still counts, and a trailing newline adds no empty line; for
    // example, "a\r\nb\n" gives a and b.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const char* end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

std::string Sectioned(const std::string& bytes) {
  std::string section = "[]";
  std::string out;
  for (const std::string& line : SplitLines(bytes)) {
    // A header carries its own name as prefix, giving for example "[pic-2][pic-2]"; lines before
    // any header get "[]".
    if (line.starts_with("[") && line.ends_with("]")) section = line;
    out += section + line + "\n";
  }
  return out;
}

std::vector<std::string> LostLines(const std::string& before, const std::string& after,
                                   const std::function<bool(const std::string& line)>& mayChange) {
  std::map<std::string, int> kept;
  // Counts each line of after; every match in before uses up one count, so a line that appears
  // twice before but once after reports one loss.
  for (const std::string& line : SplitLines(after)) ++kept[line];
  std::vector<std::string> lost;
  for (const std::string& line : SplitLines(before)) {
    if (mayChange(line)) continue;
    // operator[] inserts a zero count for a line that is absent from after, so that line falls
    // through to lost.
    if (kept[line] > 0) {
      --kept[line];
    } else {
      lost.push_back(line);
    }
  }
  return lost;
}

void SaveKilledMidway(const std::function<void()>& save, int headStart) {
  const pid_t child = ::fork();
  // The child runs save and leaves through _exit, which skips the parent's atexit handlers and
  // stream flushes.
  if (child == 0) {
    save();
    ::_exit(0);
  }
  if (child < 0) return;
  // A count the optimiser cannot drop: how far the child gets before the kill.
  volatile int counted = 0;
  // The length of this busy count sets how long the child runs before SIGKILL; a larger headStart
  // lets the save get further.
  for (int i = 0; i < headStart; ++i) counted = i;
  static_cast<void>(counted);
  ::kill(child, SIGKILL);
  int status = 0;
  // Reaps the child and retries only when a signal interrupted the wait, so no zombie is left.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace sim
