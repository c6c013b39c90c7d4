/*
 * Guards a data folder against a second sender or editor of the same program, using non-blocking
 * flock locks. A DataFolderLock opens the folder once and takes a shared flock on it. It then
 * takes an exclusive flock on the role's hidden lock file, opened relative to that descriptor.
 * When the lock file cannot be used, it takes an exclusive flock on the folder instead, which
 * keeps out every other holder. The claim functions build these objects in a fixed order for a
 * sender or a window, print why a role is not held, and remove stale save files when no editor is
 * found at work.
 */
#include "common/files/DataFolderLock.h"

#include "common/files/AtomicFileSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace files {
namespace {

constexpr mode_t kLockFileMode = 0644;
constexpr const char* kLockTable = "/proc/locks";

// Example: program tidewell gives .tidewell.lock for the sender and .tidewell.editor.lock for the
// editor.
std::string LockFileName(const std::string& program, DataFolderLock::Role role) {
  return "." + program + (role == DataFolderLock::Role::kEditor ? ".editor" : "") + ".lock";
}

// Every call adds LOCK_NB, so a held lock fails at once with EWOULDBLOCK instead of waiting; a
// call interrupted by a signal is retried.
int Flock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// The lock file, reached from the folder's descriptor and never through a
// link; read-only where another user made it (a service's file in a folder
// its group shares): flock needs no write access. Invalid, with `error`
// set, when it cannot serve as a lock: then the folder itself is locked.
UniqueFd OpenLockFile(int folder, const std::string& name, int& error) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, which FallbackNote and Describe turn into
  // LinkRefusedText.
  UniqueFd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | kFlags, kLockFileMode));
  error = fd.Valid() ? 0 : errno;
  // Without write access the file cannot be created, but an existing one can still be opened
  // read-only and flocked.
  if (!fd.Valid() && (error == EACCES || error == EROFS)) {
    fd = UniqueFd(::openat(folder, name.c_str(), O_RDONLY | kFlags));
    // No file to open read-only either: the first refusal says why.
    if (!fd.Valid() && errno != ENOENT) error = errno;
  }
  if (!fd.Valid()) return fd;
  struct stat info {};
  // A failed fstat leaves the zeroed mode, which is not a directory, so it reports EINVAL; a
  // folder under that name, opened read-only, reports EISDIR.
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return {};
  }
  return fd;
}

std::string FolderOf(const std::string& dataFile) {
  const std::size_t slash = dataFile.find_last_of('/');
  // Example: /d/adv_config.ini gives /d/, and a bare config.txt gives the current folder.
  return slash == std::string::npos ? "." : dataFile.substr(0, slash + 1);
}

// The process holding an exclusive flock on the file `info` describes, from
// the kernel's table ("1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF").
std::optional<pid_t> ExclusiveFlockHolder(const struct stat& info) {
  std::ifstream table(kLockTable);
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long long pid = 0;
    // Lines that do not parse into these six fields are skipped instead of failing the search.
    if (!(fields >> number >> kind >> mode >> access >> pid >> where)) continue;
    // Only exclusive flock entries count; other lock kinds and shared locks are skipped.
    if (number == "->" || kind != "FLOCK" || access != "WRITE" || pid <= 0) continue;
    unsigned int major = 0, minor = 0;
    unsigned long long inode = 0;
    // The device is read in hex as major:minor, then the inode in decimal; for 08:01:1234, major
    // 8, minor 1 and inode 1234 must all match the stat.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(info.st_dev) && minor == ::minor(info.st_dev) && inode == info.st_ino)
      return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder, const std::string& program, Role role)
    : folder_(folder.empty() ? "." : folder),
      program_(program),
      role_(role),
      lockPath_(folder_ + (folder_.ends_with('/') ? "" : "/") + LockFileName(program, role)),
      folderFd_(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // The folder cannot be opened: state_ keeps its kNoLock default and error_ says why.
  if (!folderFd_.Valid()) {
    error_ = errno;
    return;
  }
  fd_ = OpenLockFile(folderFd_.Get(), LockFileName(program, role), fileError_);
  if (!fd_.Valid()) {
    LockWholeFolder();
    return;
  }
  // A holder of the whole folder keeps this one out. A folder that takes no
  // flock at all (some network file systems) leaves the lock file alone on guard.
  if (Flock(folderFd_.Get(), LOCK_SH) != 0 && errno == EWOULDBLOCK) {
    // Someone holds the folder exclusively, so the busy message names the folder rather than a
    // lock file.
    state_ = State::kBusy;
    wholeFolder_ = true;
    fd_.Close();
    return;
  }
  // Nothing is written into the file: the kernel's lock table names the
  // holder (HolderProcess), and a file never written cannot be abused.
  if (Flock(fd_.Get(), LOCK_EX) == 0) {
    state_ = State::kHeld;
    return;
  }
  // Another instance holds the lock file; closing both descriptors also gives up this object's
  // shared folder lock.
  if (errno == EWOULDBLOCK) {
    state_ = State::kBusy;
    fd_.Close();
    folderFd_.Close();
    return;
  }
  // For any other flock failure on the file, its errno is kept for the messages, and the shared
  // folder lock is released before falling back to the exclusive one.
  fileError_ = errno;
  fd_.Close();
  Flock(folderFd_.Get(), LOCK_UN);
  LockWholeFolder();
}

void DataFolderLock::LockWholeFolder() {
  wholeFolder_ = true;
  // An exclusive folder lock conflicts with every other holder's shared one, so it succeeds only
  // when no sender or editor of either program holds the folder.
  if (Flock(folderFd_.Get(), LOCK_EX) == 0) {
    state_ = State::kHeld;
    return;
  }
  error_ = errno;
  state_ = error_ == EWOULDBLOCK ? State::kBusy : State::kNoLock;
  // On kBusy the folder descriptor stays open; on kNoLock it is closed.
  if (state_ == State::kNoLock) folderFd_.Close();
}

std::string DataFolderLock::FallbackNote() const {
  // Only a role actually held through the folder gets a note.
  if (state_ != State::kHeld || !wholeFolder_) return {};
  const std::string why = fileError_ == ELOOP ? LinkRefusedText(lockPath_)
                                              : "cannot use " + lockPath_ + ": " + std::strerror(fileError_);
  return why + "; the whole data folder " + folder_ +
         " is locked instead, so no other program can use it while this one runs";
}

std::string DataFolderLock::Describe() const {
  const std::string editing = role_ == Role::kEditor ? " for editing" : "";
  const std::string remedy = role_ == Role::kEditor ? "close that window first" : "stop it first";
  switch (state_) {
    case State::kHeld:
      break;
    case State::kBusy:
      // There are three busy cases: the lock file was unusable and others hold the folder; another
      // process holds the whole folder; or another instance holds the lock file itself.
      if (wholeFolder_ && fileError_ != 0) {
        const std::string why = fileError_ == ELOOP
                                    ? LinkRefusedText(lockPath_)
                                    : "cannot use " + lockPath_ + ": " + std::strerror(fileError_);
        return why + "; another process is using the data folder " + folder_ +
               ", so it cannot be locked whole instead; " + remedy +
               " or choose another folder with --data-dir";
      }
      if (wholeFolder_)
        return "another process holds the whole data folder " + folder_ +
               " (its own lock file could not be used); " + remedy +
               " or choose another folder with --data-dir";
      return "another " + program_ + " already uses the data folder " + folder_ + editing +
             " (it holds " + lockPath_ + "); " + remedy + " or choose another folder with --data-dir";
    case State::kNoLock: {
      const std::string file =
          fileError_ != 0 ? " (" + lockPath_ + ": " + std::strerror(fileError_) + ")" : "";
      return "cannot lock the data folder " + folder_ + ": " + std::strerror(error_) + file +
             "; refusing to run without a guard against a second instance";
    }
  }
  return {};
}

std::optional<pid_t> DataFolderLock::HolderProcess() const {
  struct stat info {};
  // The folder is opened again by name, so this works even after a busy lock closed its own
  // descriptors.
  const UniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return std::nullopt;
  // The lock file's holder is looked for first, without following a link; failing that, the holder
  // of an exclusive lock on the folder itself.
  if (::fstatat(folder.Get(), LockFileName(program_, role_).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(info.st_mode)) {
    if (const auto pid = ExclusiveFlockHolder(info)) return pid;
  }
  if (::fstat(folder.Get(), &info) == 0) return ExclusiveFlockHolder(info);
  return std::nullopt;
}

bool DataFolderLock::Covers(const std::string& folder) const {
  struct stat held {};
  struct stat named {};
  // A lock whose folder descriptor was closed covers nothing.
  if (!folderFd_.Valid() || ::fstat(folderFd_.Get(), &held) != 0) return false;
  // stat follows links, so a link pointed at another folder yields a different device or inode.
  if (::stat(folder.empty() ? "." : folder.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::optional<DataFolderLock> ClaimDataFolder(const std::string& dataFile,
                                              const std::string& program, std::FILE* err) {
  DataFolderLock lock(FolderOf(dataFile), program, DataFolderLock::Role::kSender);
  // Any state but kHeld stops the sender, kNoLock included.
  if (lock.GetState() != DataFolderLock::State::kHeld) {
    std::fprintf(err, "%s: %s\n", program.c_str(), lock.Describe().c_str());
    return std::nullopt;
  }
  if (const std::string note = lock.FallbackNote(); !note.empty())
    std::fprintf(err, "%s: %s\n", program.c_str(), note.c_str());
  // A window at work may be in the middle of a save: its file is not stale.
  const DataFolderLock noEditor(FolderOf(dataFile), program, DataFolderLock::Role::kEditor);
  // If the probe gets the editor role, it holds it only until this function returns; a kNoLock
  // probe also lets stale files be removed.
  if (noEditor.GetState() != DataFolderLock::State::kBusy) RemoveStaleSaveFiles(dataFile);
  return lock;
}

bool MoveWithDataFolder(DataFolderLock& held, const std::string& dataFile,
                        const std::string& program, std::FILE* err) {
  // The folder is the one already held, so there is nothing to move.
  if (held.Covers(FolderOf(dataFile))) return true;
  std::optional<DataFolderLock> moved = ClaimDataFolder(dataFile, program, err);
  if (!moved) {
    std::fprintf(err, "%s: %s now names another folder, which this %s cannot hold; it goes on "
                 "with what it sends\n", program.c_str(), FolderOf(dataFile).c_str(), program.c_str());
    return false;
  }
  // The new lock is already held when this assignment replaces the old one.
  held = std::move(*moved);
  return true;
}

std::optional<EditorClaim> ClaimDataFolderForEditing(const std::string& dataFile,
                                                     const std::string& program, std::FILE* err) {
  const std::string folder = FolderOf(dataFile);
  DataFolderLock editor(folder, program, DataFolderLock::Role::kEditor);
  if (editor.GetState() != DataFolderLock::State::kHeld) {
    std::fprintf(err, "%s: %s\n", program.c_str(), editor.Describe().c_str());
    // Only kBusy stops the window; with kNoLock the reason is printed and editing goes on.
    if (editor.GetState() == DataFolderLock::State::kBusy) return std::nullopt;
  }
  if (const std::string note = editor.FallbackNote(); !note.empty())
    std::fprintf(err, "%s: %s\n", program.c_str(), note.c_str());
  // Stale save files are removed once the editor role is settled, before the sender role is
  // sought.
  RemoveStaleSaveFiles(dataFile);
  DataFolderLock sender(folder, program, DataFolderLock::Role::kSender);
  if (sender.GetState() == DataFolderLock::State::kBusy) {
    // The holder's pid comes from the kernel's lock table and may be nullopt.
    const std::optional<pid_t> process = sender.HolderProcess();
    return EditorClaim{std::move(editor), std::nullopt, process};
  }
  if (sender.GetState() == DataFolderLock::State::kNoLock) {
    // Never sent unguarded: the window edits, and says why it does not send.
    std::fprintf(err, "%s: %s\n", program.c_str(), sender.Describe().c_str());
    return EditorClaim{std::move(editor), std::nullopt, std::nullopt};
  }
  if (const std::string note = sender.FallbackNote(); !note.empty())
    std::fprintf(err, "%s: %s\n", program.c_str(), note.c_str());
  // Both roles are held, so the window sends as well as edits.
  return EditorClaim{std::move(editor), std::move(sender), std::nullopt};
}

std::string EditingOnlyText(std::optional<pid_t> senderProcess) {
  // Example: pid 4242 gives "editing; the stream is sent by process 4242".
  return "editing; the stream is sent by " +
         (senderProcess ? "process " + std::to_string(*senderProcess) : std::string("another process"));
}

}  // namespace files
