/*
 * Gives one run a locked place inside the output folder and moves finished exports out of it.
 * RunFolder::Open takes the state lock, clears away dead runs' folders, then makes a working
 * folder and locks that too; the RunFolder holds both locks until it is destroyed. Each input has
 * a numbered folder below the working folder, MadeFolder finds the folder made in there, and
 * FolderNames picks a free name and renames a folder to it. Staging inside the output folder is
 * what lets a rename do the move instead of a copy.
 */
#include "cli/host_jobs_staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace brackwater {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kWorkPrefix = ".brackwater-";
constexpr char kLockName[] = "lock";
// A working folder without its lock is being made, unless it is older than this.
constexpr auto kUnlockedGrace = std::chrono::minutes(1);

int LockedFile(const std::string& path, bool wait) {
  // The lock belongs to the open descriptor and ends when that is closed, also by the death of the
  // process. O_CLOEXEC keeps a program started by this run from inheriting the descriptor and
  // holding the lock after the run has ended.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool IsWorkFolder(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  std::error_code error;
  // The state file and its lock file share this prefix, so the name alone is not enough: the
  // directory test keeps them out of the clean-up.
  return name.rfind(kWorkPrefix, 0) == 0 && entry.is_directory(error);
}

// A run killed at any moment leaves its working folder; nobody holds its lock then.
bool IsLeftOver(const fs::path& folder) {
  const fs::path lock = folder / kLockName;
  std::error_code error;
  if (!fs::exists(lock, error)) {
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, error);
    // A folder whose time cannot be read, perhaps because it has just vanished, does not count as
    // left over.
    return !error && age > kUnlockedGrace;
  }
  // Getting the lock without waiting shows that no live run holds it; the descriptor serves only
  // this test.
  const int fd = LockedFile(lock.string(), false);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void RemoveLeftOvers(const std::string& outputDir) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(outputDir, error))
    if (IsWorkFolder(entry) && IsLeftOver(entry.path())) fs::remove_all(entry.path(), error);
}

std::string StateFileName(std::optional<Shard> shard) {
  std::string name = ".brackwater-state";
  // An index of 2 and a count of 4 give ".brackwater-state-2-of-4", so shards lock different state
  // files and can run side by side.
  if (shard) name += "-" + std::to_string(shard->index) + "-of-" + std::to_string(shard->count);
  return name;
}

bool SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A rename changes the entries of the folder, and flushing the folder itself is what makes that
  // change outlast a crash.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Renames without ever replacing: false with errno EEXIST when `to` is taken.
bool RenameNew(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that flag: an empty folder made first is the claim, and a rename
  // may replace an empty folder.
  if (::mkdir(to.c_str(), 0755) != 0) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // rmdir may overwrite errno, and MoveIn goes by errno when it decides whether to try another
  // name.
  const int saved = errno;
  ::rmdir(to.c_str());
  errno = saved;
  return false;
}

}  // namespace

std::optional<RunFolder> RunFolder::Open(const std::string& outputDir, std::optional<Shard> shard, std::ostream& err) {
  std::error_code error;
  fs::create_directories(outputDir, error);
  if (error || !fs::is_directory(outputDir)) {
    err << "brackwater: " << outputDir << ": cannot create the output folder: "
        << (error ? error.message() : "not a folder") << '\n';
    return std::nullopt;
  }
  // From here on an early return destroys `folder`, whose destructor releases whatever locks and
  // working folder it has by then.
  RunFolder folder;
  // Made absolute and without a trailing slash, as the paths below are built by adding "/":
  // "/data/out/" becomes "/data/out".
  folder._outputDir = fs::absolute(outputDir).lexically_normal().string();
  while (folder._outputDir.size() > 1 && folder._outputDir.back() == '/') folder._outputDir.pop_back();
  folder._statePath = folder._outputDir + "/" + StateFileName(shard);
  // Taken without waiting, and before anything is cleaned up or made, so a second run with the
  // same state file stops here.
  folder._stateLock = LockedFile(folder._statePath + ".lock", false);
  if (folder._stateLock < 0) {
    err << "brackwater: " << outputDir << ": another brackwater run is exporting into this folder"
        << (shard ? " as the same shard" : "") << "; wait for it to end\n";
    return std::nullopt;
  }
  // Runs of other shards may be alive in this output folder, which is why each working folder is
  // tested by its own lock.
  RemoveLeftOvers(folder._outputDir);
  std::string pattern = folder._outputDir + "/" + std::string(kWorkPrefix) + "XXXXXX";
  // mkdtemp writes the name it chose over the X's in `pattern`.
  if (::mkdtemp(pattern.data()) == nullptr) {
    err << "brackwater: " << outputDir << ": cannot make a working folder: " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  folder._workDir = pattern;
  // Locked under another name first, so that the lock is held from the moment it can be seen.
  const std::string pending = folder._workDir + "/" + kLockName + ".new";
  // The lock is on the file and not on its name, so it stays held through the rename below.
  folder._workLock = LockedFile(pending, true);
  if (folder._workLock < 0 || ::rename(pending.c_str(), (folder._workDir + "/" + kLockName).c_str()) != 0) {
    err << "brackwater: " << outputDir << ": cannot lock the working folder: " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  return folder;
}

RunFolder::RunFolder(RunFolder&& other) noexcept
    : _outputDir(std::move(other._outputDir)),
      _statePath(std::move(other._statePath)),
      _workDir(std::move(other._workDir)),
      _stateLock(std::exchange(other._stateLock, -1)),
      _workLock(std::exchange(other._workLock, -1)) {
  // A moved-from string may still have its text, and the destructor of `other` would then delete
  // the folder that now belongs here.
  other._workDir.clear();
}

RunFolder::~RunFolder() {
  std::error_code error;
  // Removed while both locks are held, so the next run with this state file starts only after the
  // clean-up.
  if (!_workDir.empty()) fs::remove_all(_workDir, error);
  if (_workLock >= 0) ::close(_workLock);
  if (_stateLock >= 0) ::close(_stateLock);
}

std::string RunFolder::WorkFolder(std::size_t index) const { return _workDir + "/" + std::to_string(index + 1); }

std::optional<std::string> RunFolder::MakeWorkFolder(std::size_t index, std::string& error) const {
  const std::string folder = WorkFolder(index);
  std::error_code failure;
  // Output of an earlier attempt at the same input must not mix with the new one.
  fs::remove_all(folder, failure);
  if (!fs::create_directory(folder, failure)) {
    // create_directory returns false without an error when the folder is still there, hence the
    // message of its own.
    error = failure ? failure.message() : "cannot make " + folder;
    return std::nullopt;
  }
  return folder;
}

void RunFolder::DropWorkFolder(std::size_t index) const {
  std::error_code error;
  fs::remove_all(WorkFolder(index), error);
}

std::optional<std::string> MadeFolder(const std::string& workFolder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(workFolder, error))
    if (entry.is_directory(error)) return entry.path().string();
  return std::nullopt;
}

std::string NodeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino));
}

FolderNames::FolderNames(const std::string& outputDir) : _outputDir(outputDir) {
  std::error_code error;
  // Files count as well as folders, since either would stand in the way of a rename.
  for (const auto& entry : fs::directory_iterator(outputDir, error)) _taken.insert(entry.path().filename().string());
}

std::string FolderNames::Candidate(const std::string& base, int number) const {
  return number == 0 ? base : base + " (" + std::to_string(number) + ")";
}

std::string FolderNames::Reserve(const std::string& base) {
  for (int number = 0;; ++number) {
    std::string name = Candidate(base, number);
    // insert tests and claims the name in one step: with "Mail" and "Mail (1)" in use, the next
    // input named "Mail" gets "Mail (2)".
    if (_taken.insert(name).second) return name;
  }
}

std::optional<std::string> FolderNames::MoveIn(const std::string& from, const std::string& wanted,
                                               const std::string& base, std::string& error) {
  std::string name = wanted;
  for (int number = 1;; ++number) {
    if (RenameNew(from, _outputDir + "/" + name)) {
      // The name is returned only once the rename has been flushed to disk.
      if (!SyncFolder(_outputDir)) {
        error = std::strerror(errno);
        return std::nullopt;
      }
      return name;
    }
    // ENOTEMPTY can come from the fallback in RenameNew, when something was put into the claimed
    // folder before the rename. Both errors mean a taken name; others end the search.
    if (errno != EEXIST && errno != ENOTEMPTY) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    // Another run (a shard into the same folder) got there first.
    do {
      name = Candidate(base, number++);
    } while (!_taken.insert(name).second);
    // Undoes the step the outer loop is about to add: after "name (1)" is picked `number` is 2,
    // drops to 1 and is 2 again for the next try, so no number is skipped.
    --number;
  }
}

}  // namespace brackwater
