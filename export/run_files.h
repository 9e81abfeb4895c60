// The files of one run. A file an earlier run wrote never receives items of a later one: a
// data file that many items share is appended to only by the run that made it, and a file of
// one item is always a new file. A name already taken on disk gets " (n)" before its
// extension, as a store's directory does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Morwick::detail {

// Opens `path`, or the first "name (n).ext" beside it, as a new file, never through an
// existing name (a link included); returns the path opened. A name that exists as a regular
// file or a link is taken; one that exists as anything else, or a file that cannot be made,
// leaves the stream failed with `path` returned.
std::filesystem::path OpenNewFile(std::ofstream& stream, const std::filesystem::path& path);
// The same for a path in its native form, which becomes the path opened.
void OpenNewFile(std::ofstream& stream, std::string& path);

// The first number from `number` whose package item name is no file in `directory` yet.
std::uint32_t FreePackageItemNumber(const std::filesystem::path& directory, std::u16string_view itemTemplate,
                                    std::uint32_t number);

class RunFiles {
 public:
  // A name is taken when it exists; `alsoTaken` names other files whose presence takes it (the
  // first part of a split MBOX file that an earlier run renamed).
  using TakenTest = std::function<bool(const std::filesystem::path& candidate)>;

  // Opens for appending the file this run made under `path`, or makes it as OpenNewFile does;
  // returns the path opened.
  std::filesystem::path OpenShared(std::ofstream& stream, const std::filesystem::path& path,
                                   const TakenTest& alsoTaken = nullptr);
  // The run starts again: nothing made yet.
  void Clear() { _chosen.clear(); }

 private:
  // For each path asked for in this run, the file made for it; kept as strings, since a path
  // object keeps every component apart, which a deeply nested tree's files would multiply.
  std::map<std::filesystem::path::string_type, std::filesystem::path::string_type> _chosen;
};

}  // namespace Morwick::detail
