// Where the workers of a batch run write, and how their output reaches the output folder. Each
// worker exports into a working folder of its own inside the output folder; only a whole
// export is moved into place, by one rename that never replaces anything, under the name a
// single run would have given it.
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/host_shard.h"

namespace brackwater {

// The batch files of one run inside the output folder: the state file, locked for the run so
// that two runs never share it, and the run's working folder, kept alive by a lock of its own
// so that a later run can tell a dead run's leftovers from a live one's.
class RunFolder {
 public:
  // Creates the output folder when missing and removes working folders no live run holds.
  static std::optional<RunFolder> Open(const std::string& outputDir, std::optional<Shard> shard, std::ostream& err);
  RunFolder(RunFolder&& other) noexcept;
  RunFolder& operator=(RunFolder&&) = delete;
  ~RunFolder();

  const std::string& OutputDir() const { return _outputDir; }
  const std::string& StatePath() const { return _statePath; }
  // A fresh empty folder for the worker of input `index`.
  std::optional<std::string> MakeWorkFolder(std::size_t index, std::string& error) const;
  // Removes the working folder of input `index`.
  void DropWorkFolder(std::size_t index) const;

 private:
  RunFolder() = default;
  std::string WorkFolder(std::size_t index) const;

  std::string _outputDir;
  std::string _statePath;
  std::string _workDir;
  int _stateLock = -1;
  int _workLock = -1;
};

// The one folder a worker made inside its working folder; nullopt when it made none.
std::optional<std::string> MadeFolder(const std::string& workFolder);

// "device:inode" of a folder, which a rename keeps; empty when it cannot be read.
std::string NodeOf(const std::string& path);

// The names that inputs of the same file name get in the output folder: the name itself, then
// "name (1)", "name (2)" and so on, skipping names in use, taken in input order.
class FolderNames {
 public:
  explicit FolderNames(const std::string& outputDir);
  // The name kept for the next input whose folder is `base`.
  std::string Reserve(const std::string& base);
  // Moves `from` into the output folder as `wanted`, or under the next free name when another
  // run took it meanwhile; the name used, or nullopt with `error` set.
  std::optional<std::string> MoveIn(const std::string& from, const std::string& wanted, const std::string& base,
                                    std::string& error);

 private:
  std::string Candidate(const std::string& base, int number) const;

  std::string _outputDir;
  std::set<std::string> _taken;
};

}  // namespace brackwater
