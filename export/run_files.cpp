#include "export/run_files.h"

#include "export/file_names.h"
#include "export/utf_text.h"

namespace Morwick::detail {
namespace {

namespace fs = std::filesystem;

// Enough for any folder used again and again; the walk stays bounded.
constexpr int kMaxNumberedNames = 10000;

// Made only when no file of that name exists: an earlier run's file, or a link, is never
// opened, not even between the test and the open.
#if defined(__cpp_lib_ios_noreplace)
constexpr std::ios::openmode kNewFile = std::ios::binary | std::ios::out | std::ios::noreplace;
#elif defined(__GLIBCXX__)
constexpr std::ios::openmode kNewFile = std::ios::binary | std::ios::out | std::ios::__noreplace;
#else
constexpr std::ios::openmode kNewFile = std::ios::binary | std::ios::out;
#endif

fs::path Numbered(const fs::path& path, int n) {
  if (n == 0) return path;
  const std::u16string stem = ExportText::PathText(path.stem());
  const std::u16string extension = ExportText::PathText(path.extension());
  return ExportText::JoinName(path.parent_path(), stem + u" (" + ExportText::Decimal(n) + u")" + extension);
}

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// An earlier run's file, or a link in its place: the next name is tried.
bool TakenByAFile(const fs::path& path) {
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(path, ignored);
  return fs::is_regular_file(status) || fs::is_symlink(status);
}

fs::path OpenFirstFree(std::ofstream& stream, const fs::path& path, const RunFiles::TakenTest& alsoTaken) {
  for (int n = 0; n < kMaxNumberedNames; ++n) {
    const fs::path candidate = Numbered(path, n);
    if (alsoTaken && alsoTaken(candidate)) continue;
#if !defined(__cpp_lib_ios_noreplace) && !defined(__GLIBCXX__)
    if (Exists(candidate)) {
      if (TakenByAFile(candidate)) continue;
      break;
    }
#endif
    stream.clear();
    stream.open(candidate, kNewFile);
    if (stream.is_open()) return candidate;
    if (!TakenByAFile(candidate)) break;
  }
  stream.setstate(std::ios::failbit);
  return path;
}

}  // namespace

fs::path OpenNewFile(std::ofstream& stream, const fs::path& path) { return OpenFirstFree(stream, path, nullptr); }

void OpenNewFile(std::ofstream& stream, std::string& path) {
  // Most names are free: the first is tried without a path object, which costs allocations a
  // file.
#if defined(__cpp_lib_ios_noreplace) || defined(__GLIBCXX__)
  stream.clear();
  stream.open(path, kNewFile);
  if (stream.is_open()) return;
#endif
  path = OpenFirstFree(stream, fs::path(path), nullptr).native();
}

std::uint32_t FreePackageItemNumber(const fs::path& directory, std::u16string_view itemTemplate, std::uint32_t number) {
  for (int tried = 0; tried < kMaxNumberedNames; ++tried, ++number)
    if (!Exists(ExportText::JoinName(directory, Utilities::EntourageItemName(itemTemplate, number)))) break;
  return number;
}

fs::path RunFiles::OpenShared(std::ofstream& stream, const fs::path& path, const TakenTest& alsoTaken) {
  if (const auto made = _chosen.find(path.native()); made != _chosen.end()) {
    stream.open(made->second, std::ios::binary | std::ios::out | std::ios::app | std::ios::ate);
    return made->second;
  }
  const fs::path opened = OpenFirstFree(stream, path, alsoTaken);
  if (stream.is_open()) _chosen.emplace(path.native(), opened.native());
  return opened;
}

}  // namespace Morwick::detail
